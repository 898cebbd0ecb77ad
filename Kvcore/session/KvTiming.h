// The camera's timer arithmetic: microseconds to ticks, readout length, the shortest period the
// sensor can run at, the overlap row and the words of the timing registers. Pure functions of the
// timing constants from the information block, so they are tested without a camera.
#ifndef KV_TIMING_H
#define KV_TIMING_H

#include <cstdint>

// The four timing constants of the information block, as the session holds them.
struct KvTimingConstants {
    uint32_t clockHz;       // sensor clock in Hz
    uint32_t rowOverhead;   // rows added to the active rows for the readout time
    uint32_t rowClocks;     // sensor clocks per row
    uint32_t clocksPerTick; // sensor clocks per timer tick
};

// False when the clock or the clocks per tick are 0 (an unreadable information block): the tick
// length is then unknown and every tick count is 0.
bool KvTickLengthKnown(const KvTimingConstants& timing);

// The low 32 bits of t truncated toward zero (two's complement for negative values); 0 when t is
// not finite. Keeps every double-to-counter conversion defined whatever the constants are.
uint32_t KvLow32OfTruncated(double t);

// Nearest tick for a time in microseconds (a tie goes up, an exact multiple stays). The product
// microseconds x 1000 wraps at 32 bits as the camera's firmware tools expect. When the clock or
// the clocks per tick are 0 (an unreadable information block) the tick length is unknown and the
// result is 0.
uint32_t KvMicrosecondsToTicks(uint32_t microseconds, const KvTimingConstants& timing);

// Ticks the sensor's frame counter loses per period: 0 on class 1; class 2: 25 for variant 3,
// else 70 from firmware 11 on and 22 before.
uint32_t KvPeriodOverheadTicks(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion);

// (activeRows + rowOverhead) x rowClocks / clocksPerTick, rounded half up; 0 when clocksPerTick
// is 0. activeRows is the 32-bit pattern of a possibly negative row count.
uint32_t KvReadoutTicks(uint32_t activeRows, const KvTimingConstants& timing);

// The shortest Period in microseconds for the active rows and exposure mode (expModeOne: ExpMode
// is 1), with the sensor's 0.5 % margin. An unknown clock (0 Hz) gives 1.
uint32_t KvMinimumPeriodUs(uint32_t activeRows, bool expModeOne, const KvTimingConstants& timing);

// The row at which readout overlaps the next exposure, MulDiv-rounded, or -1 when it cannot be
// computed (readoutTicks 0, or a quotient beyond 32 bits). The caller has checked that exposure
// and readout do not fit into the period.
int32_t KvOverlapRowRaw(uint32_t periodTicks, uint32_t exposureTicks, uint32_t activeRows, uint32_t readoutTicks,
                        uint32_t rowOverhead);

// Values of the timing registers: idle (registers 4..7), count (40..43) and gap (76..78, low
// three bytes; only sent from firmware 18 on).
struct KvTimingWords {
    uint32_t idle;
    uint32_t count;
    int32_t gap;
};

struct KvTimingInputs {
    uint32_t periodTicks;
    uint32_t exposureTicks;
    uint32_t readoutTicks;
    uint32_t activeRows;
    uint32_t rowClocks;
    bool expModeOne;
    bool class1;
};

KvTimingWords KvComputeTimingWords(const KvTimingInputs& in);

#endif
