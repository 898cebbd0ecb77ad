// The bias DACs behind camera register 8: a three-wire serial line (bit 0 data, bit 1 clock,
// bit 2 select). While select is high, every rising clock edge shifts one data bit in, most
// significant first; when select falls after 32 bits the DACs latch the word: the low half for
// the DAC of rows 0-7, the high half for rows 8-15, each half carrying the channel address 1-8
// in bits 15-12 and the 10-bit code in bits 11-2.
#pragma once

#include <cstdint>

class SimDacLine {
public:
    void Write(uint8_t lineState);
    void Reset();

    uint32_t words[8] = {};  // last latched word per channel index (address - 1)
    uint16_t codes[16] = {}; // code per bias row
    uint32_t transfers = 0;  // words latched
    uint32_t errors = 0;     // transfers with a bit count other than 32 or a bad address
    int lastChannel = -1;    // channel index of the word latched last

private:
    uint8_t last_ = 0;
    uint32_t shift_ = 0;
    int bits_ = 0;
};
