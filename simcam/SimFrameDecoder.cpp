/*
 * Rebuilds register reads, register writes and blocks from serial characters and reports them to
 * the sink. Feed joins a low and a high character into one byte, and OnPair decides from the tag
 * class and the current mode what that byte means. The waiting low character and the mode both
 * survive between calls, so a frame may arrive split over several Feed calls.
 */
#include "SimFrameDecoder.h"

#include "ClProtocol.h"

namespace {

constexpr uint8_t kClassRead = TAG_READ_ADDR >> 5;
constexpr uint8_t kClassWrite = TAG_WRITE_ADDR >> 5;
constexpr uint8_t kClassData = TAG_DATA >> 5;

} // namespace

void SimFrameDecoder::Reset()
{
    haveLow_ = false;
    mode_ = Mode::Idle;
}

void SimFrameDecoder::Feed(const uint8_t* chars, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t c = chars[i];
        if ((c & 0x01) == 0) {
            haveLow_ = false;
            sink_.OnBadCharacter(c);
            continue;
        }
        uint8_t tagClass = static_cast<uint8_t>(c >> 5);
        if (tagClass == 0) {
            if (haveLow_)
                sink_.OnBadCharacter(low_); // a low character without its high one
            low_ = c;
            haveLow_ = true;
            continue;
        }
        if (!haveLow_ || (tagClass != kClassRead && tagClass != kClassWrite && tagClass != kClassData)) {
            haveLow_ = false;
            sink_.OnBadCharacter(c);
            continue;
        }
        haveLow_ = false;
        // Bits 4-1 of each character hold a nibble: a low character 0x0B carries 5, and a high one
        // carrying 0xA completes the byte 0xA5.
        uint8_t byte = static_cast<uint8_t>((((c >> 1) & 0x0F) << 4) | ((low_ >> 1) & 0x0F));
        OnPair(tagClass, byte);
    }
}

void SimFrameDecoder::OnPair(uint8_t tagClass, uint8_t byte)
{
    if (tagClass == kClassRead) {
        mode_ = Mode::Idle;
        sink_.OnRegisterRead(byte);
    } else if (tagClass == kClassWrite) {
        if (byte == REG_BLOCK_DATA) {
            mode_ = Mode::Block;
            sink_.OnBlockStart();
        } else {
            mode_ = Mode::AwaitValue;
            pendingReg_ = byte;
        }
    } else if (mode_ == Mode::AwaitValue) {
        // One value completes the write, so a further data pair is reported as bad.
        mode_ = Mode::Idle;
        sink_.OnRegisterWrite(pendingReg_, byte);
    } else if (mode_ == Mode::Block) {
        sink_.OnBlockByte(byte);
    } else {
        // A data pair outside any frame: both characters are lost.
        sink_.OnBadCharacter(ClEncodeLow(byte));
        sink_.OnBadCharacter(ClEncodeHigh(byte, TAG_DATA));
    }
}
