// A scripted serial line for the port operations: it records every frame written with its
// time-out, answers through a responder that the test sets, and fails the calls it is told to.
// The serial reference handed to the port is the line itself.
#pragma once

#include "CCLPort.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct FakeWrite {
    std::vector<uint8_t> chars;
    uint32_t timeoutMs;
};

struct FakeSerialLine {
    std::vector<FakeWrite> writes;
    std::vector<uint32_t> readSizes;
    std::vector<uint32_t> readTimeouts;
    std::deque<uint8_t> input; // bytes the camera has sent and nobody has read yet
    int flushes = 0;
    int failWriteNumber = -1; // 0-based number of the write call that fails
    int32_t writeFailure = CL_ERR_TIMEOUT;
    int32_t readFailure = CL_ERR_NO_ERR; // every read fails with it when non-zero
    // Called after every successful write: the camera's side of the exchange.
    std::function<void(FakeSerialLine&, const std::vector<uint8_t>&)> respond;

    hSerRef Ref() { return this; }
};

// Binds the port to the fake line; only the named entry points are present ("write", "read",
// "flush"; all three by default). The library handle is a token that is never released.
void BindFakeLine(CCLPort& port, bool write = true, bool read = true, bool flush = true);

// The characters of all writes, concatenated.
std::vector<uint8_t> AllChars(const FakeSerialLine& line);

// Hex text of a byte sequence, for failure messages.
std::string Hex(const std::vector<uint8_t>& bytes);
