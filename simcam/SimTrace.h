// The simulated camera's trace: one text line per event on the serial line (raw characters and
// decoded frames), written and flushed at once so a test or a developer can read it while the
// host still runs. A trace without a file writes nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class SimTrace {
public:
    SimTrace() = default;
    ~SimTrace();
    SimTrace(const SimTrace&) = delete;
    SimTrace& operator=(const SimTrace&) = delete;

    // Opens the trace file for appending (created when missing); false when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    void Line(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // "label: 01 BF 01 21 ..." with at most `limit` bytes shown, then the full count.
    void Bytes(const char* label, const uint8_t* bytes, uint32_t count, uint32_t limit = 32);

private:
    FILE* file_ = nullptr;
};

// Hex text of up to `limit` bytes, followed by "... (n bytes)" when cut.
std::string SimHex(const uint8_t* bytes, uint32_t count, uint32_t limit);
