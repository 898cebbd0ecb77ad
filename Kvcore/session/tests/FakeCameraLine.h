// A camera behind a fake serial DLL for the native tests of the camera session: the entry points
// of a CCLPort are bound to functions that decode the frames the driver sends, keep the camera's
// registers, log every register write in order, answer register reads and the information block
// command, and can be told to stay silent or busy.
#ifndef KV_FAKE_CAMERA_LINE_H
#define KV_FAKE_CAMERA_LINE_H

#include "CCLPort.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FakeWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const FakeWrite& o) const { return reg == o.reg && value == o.value; }
};

struct FakeCamera {
    uint8_t registers[256] = {};
    uint8_t status = 0;           // what a read of register 0 answers when not busy
    uint8_t info[512] = {};       // what command 7 sends
    uint8_t eeprom[512] = {};     // what command 6 programmed
    bool answers = true;          // false: every read times out
    bool answersRegisters = true; // false: register reads (not the block) time out
    int busyPolls = 0;            // status reads that answer busy after command 2 or 6
    int busyPerCommand = 0;
    bool busyForever = false;
    uint32_t supportedBaud = 0x1F;
    int32_t supportedBaudResult = 0;
    uint32_t baudSet = 0;
    int32_t initResult = 0;
    bool nullReference = false;
    int closes = 0;
    const char* portIdentifier = "fake port";

    std::vector<FakeWrite> writes;            // every register write, in order
    std::vector<std::vector<uint8_t>> blocks; // data of every block frame, in order
    std::deque<uint8_t> pending;              // reply bytes not yet read
    std::string frames;                       // a readable log: "W1=16 R0 B4 ..."

    // The writes of one register, in order.
    std::vector<uint8_t> WritesTo(uint8_t reg) const;
    // Information block with the signature and the given fields.
    void SetInfo(uint32_t cameraNumber, uint16_t sensorType, uint16_t hardwareRevision);
    void SetInfoWord(size_t offset, uint16_t value);
    void ClearLog();
};

// Binds port to the fake DLL serving cameras (one per port index; count ports). The port does
// not own a library: its destructor leaves the fake alone.
void FakeBind(CCLPort& port, FakeCamera* cameras, uint32_t count);

// Decodes the 100-write bit streams of register 8 back into the channel values they carry.
std::vector<uint32_t> FakeDecodeDacValues(const std::vector<uint8_t>& reg8Writes);

#endif
