// The bias DACs behind camera register 8 (REG_DAC_SERIAL): eight channel indexes, each loaded
// with one 32-bit value of two 16-bit DAC words, clocked in bit by bit (bit 0 data, bit 1 clock,
// bit 2 select).
#ifndef KV_BIAS_DAC_H
#define KV_BIAS_DAC_H

#include <cstdint>

enum { KV_DAC_CHANNELS = 8, KV_DAC_WRITES_PER_CHANNEL = 100 };

// The 10-bit code for a voltage: millivolts x 1024 / full scale, truncated, 1023 at most. A full
// scale of 0 (no class set yet) saturates.
uint32_t KvDacCode(uint32_t millivolts, uint32_t fullScale);

// The value for channel index 0..7 from a column of 20 bias rows: word A (bits 15-0) from row
// channel, word B (bits 31-16) from row channel + 8 when that row is one of the biasChannels
// loaded rows, else with value 0. Each word holds the channel address (channel + 1) in bits 15-12
// and the code in bits 11-2.
uint32_t KvDacChannelValue(const uint32_t column[20], uint32_t channel, uint32_t biasChannels, uint32_t fullScale);

// The register-8 values that clock one channel value in: 0, 4, then per bit from 31 down to 0
// with d its value: 4 + d, 6 + d, 4 + d; then 4, 0.
void KvDacBitStream(uint32_t channelValue, uint8_t writes[KV_DAC_WRITES_PER_CHANNEL]);

#endif
