/*
 * Decodes the three-wire DAC line by comparing each line state with the one before and acting only
 * on edges, so callers must pass every change of the line, in order.
 */
#include "SimDacLine.h"

#include "CameraRegisters.h"

void SimDacLine::Reset()
{
    *this = SimDacLine();
}

void SimDacLine::Write(uint8_t lineState)
{
    const bool select = (lineState & DAC_LINE_SELECT) != 0;
    const bool wasSelected = (last_ & DAC_LINE_SELECT) != 0;
    const bool clockRises = (lineState & DAC_LINE_CLOCK) != 0 && (last_ & DAC_LINE_CLOCK) == 0;
    if (select && !wasSelected) {
        shift_ = 0;
        bits_ = 0;
    } else if (select && clockRises) {
        shift_ = (shift_ << 1) | (lineState & DAC_LINE_DATA);
        ++bits_;
    } else if (!select && wasSelected) {
        // A low half of 0x3554 gives address 3 and code 0x155, stored in codes[2]; the high half
        // must repeat address 3 and fills codes[10].
        const uint16_t low = static_cast<uint16_t>(shift_);
        const uint16_t high = static_cast<uint16_t>(shift_ >> 16);
        const int address = low >> 12;
        if (bits_ == 32 && address >= 1 && address <= 8 && (high >> 12) == address) {
            words[address - 1] = shift_;
            lastChannel = address - 1;
            codes[address - 1] = static_cast<uint16_t>((low >> 2) & 0x3FF);
            codes[address - 1 + 8] = static_cast<uint16_t>((high >> 2) & 0x3FF);
            ++transfers;
        } else {
            ++errors;
        }
    }
    last_ = lineState;
}
