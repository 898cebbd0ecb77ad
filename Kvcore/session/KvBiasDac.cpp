/*
 * Turns one column of bias voltages into the register values that load a DAC channel:
 * KvDacChannelValue packs two limited codes with their address, and KvDacBitStream spreads the
 * packed value over single-bit writes.
 */
#include "KvBiasDac.h"

uint32_t KvDacCode(uint32_t millivolts, uint32_t fullScale)
{
    if (fullScale == 0)
        return 1023;
    // At a full scale of 5000, 2500 mV gives 512, while 5000 mV gives 1024 and is cut to 1023.
    const uint32_t code = millivolts * 1024u / fullScale;
    return code > 1023 ? 1023 : code;
}

uint32_t KvDacChannelValue(const uint32_t column[20], uint32_t channel, uint32_t biasChannels, uint32_t fullScale)
{
    const uint32_t address = (channel + 1) << 10;
    const uint32_t valueB = channel + 8 < biasChannels ? column[channel + 8] : 0;
    const uint32_t wordA = ((address | KvDacCode(column[channel], fullScale)) << 2) & 0xFFFF;
    const uint32_t wordB = ((address | KvDacCode(valueB, fullScale)) << 2) & 0xFFFF;
    return wordB << 16 | wordA;
}

void KvDacBitStream(uint32_t channelValue, uint8_t writes[KV_DAC_WRITES_PER_CHANNEL])
{
    int n = 0;
    writes[n++] = 0;
    writes[n++] = 4;
    for (int bit = 31; bit >= 0; --bit) {
        const uint8_t d = static_cast<uint8_t>((channelValue >> bit) & 1);
        writes[n++] = static_cast<uint8_t>(4 + d);
        writes[n++] = static_cast<uint8_t>(6 + d);
        writes[n++] = static_cast<uint8_t>(4 + d);
    }
    writes[n++] = 4;
    writes[n++] = 0;
}
