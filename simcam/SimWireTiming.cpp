#include "SimWireTiming.h"

uint64_t SimCharacterMicroseconds(uint32_t baudCode)
{
    // The rates of the Camera Link codes 1 to 128; 57600 breaks the doubling.
    static const uint32_t kBaud[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (uint32_t bit = 0; bit < 8; ++bit)
        if (baudCode == (1u << bit))
            // Rounded up: the line never runs faster than its rate.
            return (10u * 1000000u + kBaud[bit] - 1) / kBaud[bit];
    return 0;
}

uint64_t SimScheduleReply(const SimWireTiming& timing, uint32_t baudCode, uint64_t startUs, uint32_t count,
                          uint64_t* readyUs)
{
    const uint64_t character = SimCharacterMicroseconds(baudCode);
    const uint32_t piece = timing.chunkBytes == 0 ? 1 : timing.chunkBytes;
    const uint64_t gap = timing.chunkBytes == 0 ? 0 : uint64_t{timing.chunkGapMs} * 1000;
    uint64_t end = startUs;
    for (uint32_t first = 0; first < count; first += piece) {
        if (first > 0)
            end += gap;
        uint32_t last = first + piece < count ? first + piece : count;
        end += character * (last - first);
        for (uint32_t i = first; i < last; ++i)
            readyUs[i] = end;
    }
    return end;
}
