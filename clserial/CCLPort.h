// A serial DLL used as the line to one camera: the five port operations that every exchange
// with a camera goes through. The class adds no data to CCLSerial; the port itself is named by
// the serial reference that clSerialInit returned, passed to every operation.
//
// Results: CL_PORT_OK, CL_PORT_FAILED, CL_PORT_NOT_BOUND (below), otherwise the non-zero status
// of clSerialWrite or clSerialRead, passed through. Nothing is retried.
#pragma once

#include "CCLSerial.h"
#include "OsPlatform.h"

#include <cstdint>

// What a port operation returns beside the serial library's own statuses. The values are those
// the driver has always passed on (tools and tests compare them), so they never change.
constexpr int32_t CL_PORT_OK = CL_ERR_NO_ERR;                    // 0: done
constexpr int32_t CL_PORT_FAILED = -1;                           // a failure the operation detects itself
constexpr int32_t CL_PORT_NOT_BOUND = CL_ERR_FUNCTION_NOT_FOUND; // -10099: the entry point it needs is missing
static_assert(CL_PORT_OK == 0 && CL_PORT_FAILED == -1 && CL_PORT_NOT_BOUND == -10099,
              "the port results keep their values");

class CCLPort : public CCLSerial {
public:
    // Reads one register: flushes stale input, sends the 2-character read frame (100 ms) and
    // reads the 1-byte raw reply (100 ms) into *value.
    // Results: CL_PORT_FAILED when the write entry is missing or the write fails, or value is
    // null; CL_PORT_NOT_BOUND when the read entry is missing; the read's status when it fails.
    int32_t ReadRegister(hSerRef serialRef, uint8_t reg, uint8_t* value);

    // Writes one register with the 4-character frame (100 ms); no reply.
    // Results: CL_PORT_NOT_BOUND when the write entry is missing, else the write's status.
    int32_t WriteRegister(hSerRef serialRef, uint8_t reg, uint8_t value);

    // Sends one block frame carrying `length` data bytes (500 ms). A length of 0 sends the
    // 2-character header alone. One frame holds at most CL_BLOCK_MAX_DATA (4095) bytes: a longer
    // (or negative) length, or null data with a positive length, is refused with CL_PORT_FAILED
    // and nothing is sent. Results otherwise: CL_PORT_NOT_BOUND when the write entry is missing,
    // else the write's status.
    int32_t WriteData(hSerRef serialRef, const uint8_t* data, int32_t length);

    // Fetches the camera's information block into `block` (room for 504 bytes): streams the
    // words 0 and 512, starts CMD_READ_INFO, waits 100 ms, reads 512 bytes (1000 ms), checks the
    // "VINF" signature and copies min(length word, 504) bytes. Bytes beyond the copied count keep
    // the caller's values. Results: CL_PORT_FAILED when the command cannot be written, the
    // signature is missing or block is null; CL_PORT_NOT_BOUND when the read entry is missing;
    // the read's status. *replyBytes (when not null) gets the count of reply bytes that came,
    // 0 when the read was not reached: it tells no reply from a short one.
    int32_t ReadInfoBlock(hSerRef serialRef, uint8_t* block, uint32_t* replyBytes = nullptr);

    // Streams a length-prefixed block of size rounded down to a multiple of 4, starts
    // CMD_LOAD_BLOCK and polls the status register without pause until bit 7 clears. Between
    // polls the thread's window messages are dispatched; a quit message ends the wait with
    // CL_PORT_FAILED and stays queued. Results: CL_PORT_OK when the camera is ready;
    // CL_PORT_FAILED when no DLL is loaded, the write entry is missing, a poll cannot be sent, a
    // quit message arrived, or the block does not fit one frame (more than 4095 bytes, or null
    // data): then nothing is sent; CL_PORT_NOT_BOUND when the read entry is missing; the status
    // of a failed poll read.
    int32_t WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size);

    // The same with the message pump given: tests drive the wait with a scripted queue.
    int32_t WriteBlockAndWait(hSerRef serialRef, const uint8_t* data, uint32_t size, OsMessagePump pump);

private:
    int32_t SendChars(hSerRef serialRef, const uint8_t* chars, uint32_t count, uint32_t timeoutMs);
    void FlushInput(hSerRef serialRef);
};
