#include "CCLPort.h"

#include "ClProtocol.h"

#include <cstring>

int32_t CCLPort::SendChars(hSerRef serialRef, const uint8_t* chars, uint32_t count, uint32_t timeoutMs)
{
    // The API takes a writable buffer and an in/out size; neither is used after the call.
    CLUINT32 size = count;
    return clSerialWrite(serialRef, reinterpret_cast<CLINT8*>(const_cast<uint8_t*>(chars)), &size, timeoutMs);
}

void CCLPort::FlushInput(hSerRef serialRef)
{
    // A stale byte left in the grabber's receive buffer must not be taken for the reply.
    if (IsBound(clFlushPort))
        clFlushPort(serialRef);
}

int32_t CCLPort::ReadRegister(hSerRef serialRef, uint8_t reg, uint8_t* value)
{
    if (value == nullptr)
        return CL_PORT_FAILED;
    FlushInput(serialRef);
    uint8_t frame[CL_READ_FRAME_SIZE];
    ClBuildReadFrame(reg, frame);
    if (!IsBound(clSerialWrite))
        return CL_PORT_FAILED;
    if (SendChars(serialRef, frame, CL_READ_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS) != CL_ERR_NO_ERR)
        return CL_PORT_FAILED;
    if (!IsBound(clSerialRead))
        return CL_PORT_NOT_BOUND;
    CLUINT32 size = 1;
    return clSerialRead(serialRef, reinterpret_cast<CLINT8*>(value), &size, CL_TIMEOUT_REGISTER_MS);
}

int32_t CCLPort::WriteRegister(hSerRef serialRef, uint8_t reg, uint8_t value)
{
    uint8_t frame[CL_WRITE_FRAME_SIZE];
    ClBuildWriteFrame(reg, value, frame);
    if (!IsBound(clSerialWrite))
        return CL_PORT_NOT_BOUND;
    return SendChars(serialRef, frame, CL_WRITE_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS);
}

int32_t CCLPort::WriteData(hSerRef serialRef, const uint8_t* data, int32_t length)
{
    if (length < 0 || length > CL_BLOCK_MAX_DATA || (data == nullptr && length > 0))
        return CL_PORT_FAILED;
    uint8_t frame[CL_BLOCK_BUFFER_SIZE];
    size_t count = ClBuildBlockFrame(data, static_cast<size_t>(length), frame);
    if (!IsBound(clSerialWrite))
        return CL_PORT_NOT_BOUND;
    return SendChars(serialRef, frame, static_cast<uint32_t>(count), CL_TIMEOUT_BLOCK_MS);
}

int32_t CCLPort::ReadInfoBlock(hSerRef serialRef, uint8_t* block, uint32_t* replyBytes)
{
    if (replyBytes != nullptr)
        *replyBytes = 0;
    if (block == nullptr)
        return CL_PORT_FAILED;
    FlushInput(serialRef);
    uint8_t word[4];
    ClPutLe32(0, word);
    WriteData(serialRef, word, 4);
    ClPutLe32(CL_INFO_WIRE_SIZE, word);
    WriteData(serialRef, word, 4);

    uint8_t frame[CL_WRITE_FRAME_SIZE];
    ClBuildWriteFrame(REG_COMMAND, CMD_READ_INFO, frame);
    if (!IsBound(clSerialWrite))
        return CL_PORT_FAILED;
    if (SendChars(serialRef, frame, CL_WRITE_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS) != CL_ERR_NO_ERR)
        return CL_PORT_FAILED;

    OsSleepMilliseconds(CL_INFO_PAUSE_MS);

    uint8_t reply[CL_INFO_WIRE_SIZE] = {};
    if (!IsBound(clSerialRead))
        return CL_PORT_NOT_BOUND;
    CLUINT32 size = CL_INFO_WIRE_SIZE;
    int32_t status = clSerialRead(serialRef, reinterpret_cast<CLINT8*>(reply), &size, CL_TIMEOUT_INFO_MS);
    if (replyBytes != nullptr)
        *replyBytes = size < CL_INFO_WIRE_SIZE ? static_cast<uint32_t>(size) : static_cast<uint32_t>(CL_INFO_WIRE_SIZE);
    if (status != CL_ERR_NO_ERR)
        return status;
    if (!ClHasInfoSignature(reply))
        return CL_PORT_FAILED;
    size_t count = ClGetLe16(reply);
    if (count > CL_INFO_BLOCK_SIZE)
        count = CL_INFO_BLOCK_SIZE;
    std::memcpy(block, reply, count);
    return CL_PORT_OK;
}

int32_t CCLPort::WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size)
{
    return WriteBlockAndWait(serialRef, data, size, OsPumpThreadMessages);
}

int32_t CCLPort::WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size, OsMessagePump pump)
{
    // The length word travels as a 16-bit multiple of 4.
    const uint32_t n = size & 0xFFFCu;
    // The data goes in one frame; a length word promising more than a frame holds would leave
    // the camera waiting for bytes that never come, so such a block is not started at all.
    if (n > static_cast<uint32_t>(CL_BLOCK_MAX_DATA) || (data == nullptr && n > 0))
        return CL_PORT_FAILED;

    uint8_t word[4];
    ClPutLe32(n, word);
    WriteData(serialRef, word, 4);
    WriteData(serialRef, data, static_cast<int32_t>(n));
    if (IsBound(clSerialWrite)) {
        uint8_t frame[CL_WRITE_FRAME_SIZE];
        ClBuildWriteFrame(REG_UPLOAD_FLAG, 1, frame);
        SendChars(serialRef, frame, CL_WRITE_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS);
        ClBuildWriteFrame(REG_COMMAND, CMD_LOAD_BLOCK, frame);
        SendChars(serialRef, frame, CL_WRITE_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS);
    }

    // No overall limit: a camera that keeps answering busy is waited for, one that stops
    // answering ends the wait with the read's time-out status.
    uint8_t poll[CL_READ_FRAME_SIZE];
    ClBuildReadFrame(REG_STATUS, poll);
    for (;;) {
        if (library == nullptr)
            return CL_PORT_FAILED;
        FlushInput(serialRef);
        if (!IsBound(clSerialWrite))
            return CL_PORT_FAILED;
        if (SendChars(serialRef, poll, CL_READ_FRAME_SIZE, CL_TIMEOUT_REGISTER_MS) != CL_ERR_NO_ERR)
            return CL_PORT_FAILED;
        if (!IsBound(clSerialRead))
            return CL_PORT_NOT_BOUND;
        uint8_t status = 0;
        CLUINT32 one = 1;
        int32_t result = clSerialRead(serialRef, reinterpret_cast<CLINT8*>(&status), &one, CL_TIMEOUT_REGISTER_MS);
        if (result != CL_ERR_NO_ERR)
            return result;
        if ((status & STATUS_BUSY) == 0)
            return CL_PORT_OK;
        if (pump() == OsPumpResult::Quit)
            return CL_PORT_FAILED;
    }
}
