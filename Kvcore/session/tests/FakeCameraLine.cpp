/*
 * Plays the camera's end of the serial line. FakeBind points a port's entry points at the
 * functions here; FakeInit hands out a FakeCamera's address as the serial reference, and later
 * calls cast it back. A write is decoded and acted on at once, its reply joins the camera's
 * pending queue, and a later read takes it from there. The camera table is global, so a second
 * FakeBind redirects opening for every bound port, and the cameras must outlive their use.
 */
#include "FakeCameraLine.h"

#include <cstring>

namespace {

FakeCamera* g_cameras = nullptr;
uint32_t g_count = 0;
int g_libraryToken;

// Each character carries four data bits in its bits 1 to 4, the low nibble first: 0x14 and 0x66
// give 0xA and 0x3, so 0x3A.
uint8_t Decode(uint8_t low, uint8_t high)
{
    return static_cast<uint8_t>(((low >> 1) & 0x0F) | (((high >> 1) & 0x0F) << 4));
}

FakeCamera& Cam(hSerRef ref)
{
    return *static_cast<FakeCamera*>(ref);
}

void Reply(FakeCamera& c, const uint8_t* bytes, size_t n)
{
    if (c.answers)
        c.pending.insert(c.pending.end(), bytes, bytes + n);
}

void RunCommand(FakeCamera& c, uint8_t code)
{
    if (code == 7) {
        Reply(c, c.info, sizeof c.info);
    } else if (code == 6 && !c.blocks.empty() && c.blocks.back().size() == 512) {
        // Only a last block of exactly 512 bytes is programmed; with any other, command 6 changes
        // nothing and starts no busy time.
        std::memcpy(c.eeprom, c.blocks.back().data(), 512);
        c.busyPolls = c.busyPerCommand;
    } else if (code == 2) {
        c.busyPolls = c.busyPerCommand;
    }
}

CLINT32 CLSERIALCC FakeInit(CLUINT32 index, hSerRef* ref)
{
    if (index >= g_count)
        return CL_ERR_INVALID_INDEX;
    FakeCamera& c = g_cameras[index];
    if (c.initResult != 0)
        return c.initResult;
    *ref = c.nullReference ? nullptr : &c;
    return 0;
}

CLINT32 CLSERIALCC FakeWrite_(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32)
{
    FakeCamera& c = Cam(ref);
    const uint8_t* chars = reinterpret_cast<const uint8_t*>(buffer);
    if (*size < 2)
        return 0;
    // The top three bits of the second character tell the frame's kind, 3 for a register read and
    // 5 for a write: 0x66 gives 3.
    const uint8_t kind = chars[1] >> 5;
    const uint8_t reg = Decode(chars[0], chars[1]);
    if (kind == 3) {
        uint8_t value = c.registers[reg];
        if (reg == 0) {
            value = c.status;
            if (c.busyForever || c.busyPolls > 0) {
                value |= 0x80;
                // A status read uses up one busy answer even when no reply is sent: with busyPolls
                // at 2, two reads have bit 7 set and the third gives the plain status.
                if (c.busyPolls > 0)
                    --c.busyPolls;
            }
        }
        c.frames += "R" + std::to_string(reg) + " ";
        if (c.answersRegisters)
            Reply(c, &value, 1);
    } else if (kind == 5 && reg == 240) {
        std::vector<uint8_t> data;
        for (CLUINT32 i = 2; i + 1 < *size; i += 2)
            data.push_back(Decode(chars[i], chars[i + 1]));
        c.frames += "B" + std::to_string(data.size()) + " ";
        c.blocks.push_back(data);
    } else if (kind == 5 && *size == 4) {
        const uint8_t value = Decode(chars[2], chars[3]);
        c.writes.push_back({reg, value});
        // Reads of register 0 answer from status, so a write to it is logged but not stored.
        if (reg != 0)
            c.registers[reg] = value;
        if (reg == 116)
            RunCommand(c, value);
        // One DAC value takes 100 writes to register 8, which would swamp the readable log; they
        // are still in writes.
        if (reg != 8)
            c.frames += "W" + std::to_string(reg) + "=" + std::to_string(value) + " ";
    }
    return 0;
}

CLINT32 CLSERIALCC FakeRead(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32)
{
    FakeCamera& c = Cam(ref);
    // All or nothing: with 3 bytes pending, a read of 4 times out and leaves the 3 in the queue.
    if (c.pending.size() < *size)
        return CL_ERR_TIMEOUT;
    for (CLUINT32 i = 0; i < *size; ++i) {
        buffer[i] = static_cast<CLINT8>(c.pending.front());
        c.pending.pop_front();
    }
    return 0;
}

void CLSERIALCC FakeClose(hSerRef ref)
{
    ++Cam(ref).closes;
}

CLINT32 CLSERIALCC FakeFlush(hSerRef ref)
{
    Cam(ref).pending.clear();
    return 0;
}

CLINT32 CLSERIALCC FakeSupported(hSerRef ref, CLUINT32* mask)
{
    *mask = Cam(ref).supportedBaud;
    return Cam(ref).supportedBaudResult;
}

CLINT32 CLSERIALCC FakeSetBaud(hSerRef ref, CLUINT32 rate)
{
    Cam(ref).baudSet = rate;
    return 0;
}

CLINT32 CLSERIALCC FakePortId(CLUINT32 index, CLINT8* text, CLUINT32* size)
{
    if (index >= g_count || *size == 0)
        return CL_ERR_INVALID_INDEX;
    std::strncpy(text, g_cameras[index].portIdentifier, *size - 1);
    return 0;
}

} // namespace

std::vector<uint8_t> FakeCamera::WritesTo(uint8_t reg) const
{
    std::vector<uint8_t> values;
    for (const FakeWrite& w : writes)
        if (w.reg == reg)
            values.push_back(w.value);
    return values;
}

void FakeCamera::SetInfoWord(size_t offset, uint16_t value)
{
    info[offset] = static_cast<uint8_t>(value);
    info[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void FakeCamera::SetInfo(uint32_t cameraNumber, uint16_t sensorType, uint16_t hardwareRevision)
{
    SetInfoWord(0, 512);
    std::memcpy(info + 2, "VINF", 5);
    // Low byte first: camera 987654, which is 0x000F1206, is stored as 06 12 0F 00.
    for (int i = 0; i < 4; ++i)
        info[8 + i] = static_cast<uint8_t>(cameraNumber >> (8 * i));
    SetInfoWord(0x0E, hardwareRevision);
    SetInfoWord(0x14, sensorType);
}

void FakeCamera::ClearLog()
{
    writes.clear();
    blocks.clear();
    frames.clear();
}

void FakeBind(CCLPort& port, FakeCamera* cameras, uint32_t count)
{
    g_cameras = cameras;
    g_count = count;
    port.library = &g_libraryToken; // loaded, not owned: nothing to free
    port.ownsLibrary = 0;
    port.clSerialInit = FakeInit;
    port.clSerialRead = FakeRead;
    port.clSerialWrite = FakeWrite_;
    port.clSerialClose = FakeClose;
    port.clFlushPort = FakeFlush;
    port.clGetSupportedBaudRates = FakeSupported;
    port.clSetBaudRate = FakeSetBaud;
    port.clGetSerialPortIdentifier = FakePortId;
}

std::vector<uint32_t> FakeDecodeDacValues(const std::vector<uint8_t>& w)
{
    std::vector<uint32_t> values;
    // An incomplete group at the end is dropped, so 250 writes give two values. The 32 bits come
    // highest first from writes 3, 6 and so on up to 96 of the group.
    for (size_t start = 0; start + 100 <= w.size(); start += 100) {
        uint32_t value = 0;
        for (int bit = 0; bit < 32; ++bit) {
            // The DAC samples the data bit on the rising clock edge (4 + d -> 6 + d).
            const uint8_t clocked = w[start + 3 + 3 * bit];
            value = value << 1 | (clocked & 1);
        }
        values.push_back(value);
    }
    return values;
}
