// The transfer behind KvReadWriteEEPROM, built on the port operations.
#include "KvEepromTransfer.h"

#include "ClProtocol.h"
#include "KvRegisters.h"

#include <chrono>
#include <cstring>

namespace {

// Programming 512 bytes takes the camera well under a second; a camera that reports busy for
// longer than this has stopped working, and the caller gets its thread back.
const std::chrono::seconds kEepromBusyLimit(10);

void KvPutLe16(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

int32_t KvTransferEeprom(CCLPort& port, hSerRef serialRef, int32_t write, uint8_t* block, int32_t length)
{
    if (write == 0) {
        const int32_t status = port.ReadInfoBlock(serialRef, block);
        if (status != 0)
            return status;
        uint8_t value = 0;
        // A failed register read does not fail the transfer: the block then carries 0x80 here, and
        // the version below falls back to 1, also when it reads as 0.
        KvPutLe16(port.ReadRegister(serialRef, REG_TRIGGER_IN, &value) == 0 ? value : 0x80,
                  block + CL_INFO_LIVE_REGISTER2_OFFSET);
        value = 0;
        const bool versionRead = port.ReadRegister(serialRef, REG_VERSION, &value) == 0 && value != 0;
        KvPutLe16(versionRead ? value : 1, block + CL_INFO_LIVE_REGISTER3_OFFSET);
        return 0;
    }

    if (length < 0 || static_cast<size_t>(length) > CL_INFO_WIRE_SIZE)
        return -1;
    // The whole 512-byte image is sent whatever the length, so a short block is padded with zeros.
    // Checking the signature on this copy keeps the test off bytes beyond the caller's length.
    uint8_t image[CL_INFO_WIRE_SIZE] = {};
    std::memcpy(image, block, static_cast<size_t>(length));
    if (!ClHasInfoSignature(image))
        return -1;
    uint8_t word[4];
    // Two little-endian words go ahead of the image: 0, then its size.
    ClPutLe32(0, word);
    port.WriteData(serialRef, word, 4);
    ClPutLe32(CL_INFO_WIRE_SIZE, word);
    port.WriteData(serialRef, word, 4);
    if (port.WriteData(serialRef, image, CL_INFO_WIRE_SIZE) != 0)
        return -1;
    port.WriteRegister(serialRef, REG_UPLOAD_FLAG, 1);
    port.WriteRegister(serialRef, REG_COMMAND, CMD_WRITE_EEPROM);

    const auto deadline = std::chrono::steady_clock::now() + kEepromBusyLimit;
    // The status is read before the deadline is tested, so a camera found ready is a success even
    // when the limit has passed. A failed status read ends the wait at once with its own result.
    for (;;) {
        uint8_t status = 0;
        const int32_t result = port.ReadRegister(serialRef, REG_STATUS, &status);
        if (result != 0)
            return result;
        if ((status & STATUS_BUSY) == 0)
            return 0;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
    }
}
