// A serial DLL used as the line to one camera: the five port operations that every exchange
// with a camera goes through. The class adds no data to CCLSerial; the port itself is named by
// the serial reference that clSerialInit returned, passed to every operation.
//
// Results: 0 success; -1 a failure the operation detects itself; CL_ERR_FUNCTION_NOT_FOUND
// (-10099) when the needed entry point is not bound; otherwise the non-zero status of
// clSerialWrite or clSerialRead, passed through. Nothing is retried.
#pragma once

#include "CCLSerial.h"
#include "OsPlatform.h"

#include <cstdint>

class CCLPort : public CCLSerial {
public:
    // Reads one register: flushes stale input, sends the 2-character read frame (100 ms) and
    // reads the 1-byte raw reply (100 ms) into *value.
    // Results: -1 when the write entry is missing or the write fails, or value is null;
    // -10099 when the read entry is missing; the read's status when it fails.
    int32_t ReadRegister(hSerRef serialRef, uint8_t reg, uint8_t* value);

    // Writes one register with the 4-character frame (100 ms); no reply.
    // Results: -10099 when the write entry is missing, else the write's status.
    int32_t WriteRegister(hSerRef serialRef, uint8_t reg, uint8_t value);

    // Sends one block frame carrying `length` data bytes (500 ms). A length of 0 sends the
    // 2-character header alone. One frame holds at most CL_BLOCK_MAX_DATA (4095) bytes: a longer
    // (or negative) length, or null data with a positive length, is refused with -1 and
    // nothing is sent. Results otherwise: -10099 when the write entry is missing, else the
    // write's status.
    int32_t WriteData(hSerRef serialRef, const uint8_t* data, int32_t length);

    // Fetches the camera's information block into `block` (room for 504 bytes): streams the
    // words 0 and 512, starts CMD_READ_INFO, waits 100 ms, reads 512 bytes (1000 ms), checks the
    // "VINF" signature and copies min(length word, 504) bytes. Bytes beyond the copied count keep
    // the caller's values. Results: -1 when the command cannot be written, the signature is
    // missing or block is null; -10099 when the read entry is missing; the read's status.
    int32_t ReadInfoBlock(hSerRef serialRef, uint8_t* block);

    // Streams a length-prefixed block of size rounded down to a multiple of 4, starts
    // CMD_LOAD_BLOCK and polls the status register without pause until bit 7 clears. Between
    // polls the thread's window messages are dispatched; a quit message ends the wait with -1
    // and stays queued. Results: 0 when the camera is ready; -1 when no DLL is loaded, the write
    // entry is missing, a poll cannot be sent, a quit message arrived, or the block does not fit
    // one frame (more than 4095 bytes, or null data): then nothing is sent; -10099 when the read
    // entry is missing; the status of a failed poll read.
    int32_t WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size);

    // The same with the message pump given: tests drive the wait with a scripted queue.
    int32_t WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size, OsMessagePump pump);

private:
    int32_t SendChars(hSerRef serialRef, const uint8_t* chars, uint32_t count, uint32_t timeoutMs);
    void FlushInput(hSerRef serialRef);
};
