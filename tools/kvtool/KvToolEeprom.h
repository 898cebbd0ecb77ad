// The camera's EEPROM information block read or programmed as data: a request in, a result out,
// used alike by `kvtool eeprom` and the server's EEPROM routes.
#ifndef KV_TOOL_EEPROM_H
#define KV_TOOL_EEPROM_H

#include "KvTool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The block is 512 bytes; a read hands out the first 504 (the last 8 are never read back).
const size_t kKvToolEepromBlockBytes = 512;
const size_t kKvToolEepromReadBytes = 504;

struct KvToolEepromRequest {
    bool program = false;       // false: read the block
    std::vector<uint8_t> block; // to program: 1 to 512 bytes, padded with zeros by the camera
};

struct KvToolEepromResult {
    int code = kExitOk;
    bool refused = false;       // the request was refused before the camera was touched
    std::string error;          // why, when code is not kExitOk
    std::vector<uint8_t> block; // read: the 504 bytes handed out
    size_t bytesProgrammed = 0;
    std::string signatureProblem; // read: "" when the block read carries the signature
};

// "" when a block to program can be sent (its size and signature), else why not; checked before
// any camera is opened, since the driver says only that the port cannot be used.
std::string KvToolEepromProblem(const KvToolEepromRequest& request);

// Reads or programs the block of an open camera.
KvToolEepromResult KvToolEepromTransfer(KvCameraHandle camera, const KvToolEepromRequest& request);

// The result as `kvtool eeprom --json` and the server give it.
KvJson KvToolEepromResultJson(const KvToolEepromResult& result);

#endif
