/*
 * Plays the camera's end of a serial line with write, read and flush functions that receive the
 * line as their serial reference. BindFakeLine puts them into a port. A write is recorded and
 * passed to the responder, which may append to the input queue, and later reads take their bytes
 * from there. Nothing really waits: time-outs are only recorded.
 */
#include "FakeSerialLine.h"

#include <cstdio>

namespace {

FakeSerialLine* Line(hSerRef ref)
{
    return static_cast<FakeSerialLine*>(ref);
}

CLINT32 CLSERIALCC FakeWriteChars(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs)
{
    FakeSerialLine* line = Line(ref);
    // Taken before the push, so the first write is number 0. A write told to fail is still
    // recorded but gets no response.
    int number = static_cast<int>(line->writes.size());
    std::vector<uint8_t> chars(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + *size);
    line->writes.push_back({chars, timeoutMs});
    if (number == line->failWriteNumber)
        return line->writeFailure;
    if (line->respond)
        line->respond(*line, chars);
    return CL_ERR_NO_ERR;
}

CLINT32 CLSERIALCC FakeRead(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs)
{
    FakeSerialLine* line = Line(ref);
    line->readSizes.push_back(*size);
    line->readTimeouts.push_back(timeoutMs);
    if (line->readFailure != CL_ERR_NO_ERR)
        return line->readFailure;
    // All or nothing: with 1 byte queued, a read of 2 times out and leaves that byte in place.
    if (line->input.size() < *size)
        return CL_ERR_TIMEOUT;
    for (CLUINT32 i = 0; i < *size; ++i) {
        buffer[i] = static_cast<CLINT8>(line->input.front());
        line->input.pop_front();
    }
    return CL_ERR_NO_ERR;
}

CLINT32 CLSERIALCC FakeFlush(hSerRef ref)
{
    Line(ref)->flushes++;
    Line(ref)->input.clear();
    return CL_ERR_NO_ERR;
}

// Only its address matters, as a library handle that is not null.
int gLibraryToken;

} // namespace

void BindFakeLine(CCLPort& port, bool write, bool read, bool flush)
{
    port.library = &gLibraryToken;
    port.ownsLibrary = 0;
    port.clSerialWrite = write ? FakeWriteChars : nullptr;
    port.clSerialRead = read ? FakeRead : nullptr;
    port.clFlushPort = flush ? FakeFlush : nullptr;
}

std::vector<uint8_t> AllChars(const FakeSerialLine& line)
{
    std::vector<uint8_t> all;
    for (const FakeWrite& w : line.writes)
        all.insert(all.end(), w.chars.begin(), w.chars.end());
    return all;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char cell[4];
    for (uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    return text;
}
