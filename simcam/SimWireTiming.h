// The serial line's timing when the configuration switches it on: every character is a start
// bit, eight data bits and a stop bit at the port's baud rate, the camera takes a while before it
// answers, and a grabber may hand a reply on in pieces. Off (the default), the line is instant.
#pragma once

#include <cstdint>

struct SimWireTiming {
    bool enabled = false;    // wire_timing
    uint32_t latencyMs = 0;  // reply_latency_ms: from the end of a frame to the reply's first bit
    uint32_t chunkBytes = 0; // reply_chunk_bytes: 0 = each byte readable once it is through
    uint32_t chunkGapMs = 0; // reply_chunk_gap_ms: silence on the line between two pieces
};

// Microseconds one character (10 bits) takes at a Camera Link baud-rate code (1 = 9600,
// 2 = 19200, 4 = 38400, 8 = 57600, 16 = 115200, ... 128 = 921600), rounded up; 0 for a value that
// is not a single code.
uint64_t SimCharacterMicroseconds(uint32_t baudCode);

// When each byte of a reply of `count` bytes becomes readable, for a reply whose first bit
// leaves the camera at `startUs`: a byte is readable when the last byte of its piece is through.
// Returns the time the line is free again (the end of the last byte).
uint64_t SimScheduleReply(const SimWireTiming& timing, uint32_t baudCode, uint64_t startUs, uint32_t count,
                          uint64_t* readyUs);
