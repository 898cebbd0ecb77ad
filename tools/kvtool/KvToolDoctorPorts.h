// kvtool doctor's port probe: every port of a loaded serial DLL probed as discovery probes it,
// with the reason when no camera is found. Independent of how the DLL was found and loaded.
#ifndef KV_TOOL_DOCTOR_PORTS_H
#define KV_TOOL_DOCTOR_PORTS_H

#include "CCLPort.h"
#include "KvToolJson.h"
#include "Kvcore.h"

#include <cstdint>
#include <string>
#include <vector>

// What one port gave. `result` is a JSON-style word:
//   "camera"         a camera of the family answered: `camera` describes it
//   "initFailed"     clSerialInit returned an error (`status`)
//   "noReference"    clSerialInit succeeded but gave no serial reference
//   "noAnswer"       the information block was not read (`status`: the read's Camera Link status)
//   "wrongSignature" the answer lacks the "VINF" signature, or the request could not be written
//   "notProbed"      discovery stops at the first 256 ports, or the DLL has no clSerialInit
struct DoctorPortReport {
    uint32_t index = 0;
    std::string result;
    int32_t status = 0;          // the serial DLL's status where `result` names one
    uint32_t baudRate = 0;       // the Camera Link rate code set before the probe, 0 if none was set
    KvCameraDescriptor camera{}; // when result is "camera"
};

// Opens, sets up (baud rate from `preferredBaudRate` as discovery chooses it, the 100 ms settling
// pause) and probes each of `portCount` ports of `dll`, then closes it again.
std::vector<DoctorPortReport> KvToolProbePorts(CCLPort& dll, const char* fileName, uint32_t portCount,
                                               int32_t preferredBaudRate);

// "port 1: camera 100001 (class 1, key 1) at 57600 baud" and the like, one line per port.
std::string KvToolDescribePort(const DoctorPortReport& port);
// {"index": 1, "result": "camera", ...}
KvJson KvToolPortJson(const DoctorPortReport& port);

#endif
