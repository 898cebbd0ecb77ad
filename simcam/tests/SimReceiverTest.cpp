// The camera's receiver: frames decoded from characters, and the bias DAC line of register 8.
#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "SimDacLine.h"
#include "SimFrameDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : SimFrameSink {
    std::string events;
    void OnRegisterRead(uint8_t reg) override { events += "R" + std::to_string(reg) + " "; }
    void OnRegisterWrite(uint8_t reg, uint8_t value) override
    {
        events += "W" + std::to_string(reg) + "=" + std::to_string(value) + " ";
    }
    void OnBlockStart() override { events += "B "; }
    void OnBlockByte(uint8_t value) override { events += std::to_string(value) + " "; }
    void OnBadCharacter(uint8_t c) override { events += "?" + std::to_string(c) + " "; }
};

std::string Decode(const std::vector<uint8_t>& chars)
{
    Recorder recorder;
    SimFrameDecoder decoder(recorder);
    decoder.Feed(chars.data(), static_cast<uint32_t>(chars.size()));
    return recorder.events;
}

TEST(SimFrameDecoder, FramesOfTheLine)
{
    struct Case {
        std::vector<uint8_t> chars;
        const char* events;
    } cases[] = {
        {{0x01, 0x61}, "R0 "},
        {{0x09, 0xAF, 0x0F, 0x21}, "W116=7 "},
        {{0x1D, 0xBF, 0x03, 0x21}, "W254=1 "},
        {{0x01, 0xBF, 0x01, 0x21, 0x05, 0x21, 0x01, 0x21, 0x01, 0x21}, "B 0 2 0 0 "},
        {{0x01, 0xBF}, "B "},
        {{0x01, 0xBF, 0x1F, 0x3F, 0x01, 0x61}, "B 255 R0 "},                 // a read ends the block
        {{0x01, 0xBF, 0x01, 0x31, 0x09, 0xAF, 0x0F, 0x21}, "B 128 W116=7 "}, // so does a write
        {{0x01, 0x21}, "?1 ?33 "},                                           // data outside a frame
        {{0x61}, "?97 "},                                                    // high without low
        {{0x01, 0x03, 0x61}, "?1 R1 "},                                      // low without high
        {{0x00, 0x01, 0x61}, "?0 R0 "},                                      // bit 0 clear
        {{0x01, 0xE1}, "?225 "},                                             // no such tag
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.events, Decode(c.chars));
}

TEST(SimFrameDecoder, FrameSplitAcrossWritesStillDecodes)
{
    Recorder recorder;
    SimFrameDecoder decoder(recorder);
    const uint8_t first[] = {0x09, 0xAF, 0x0F};
    const uint8_t second[] = {0x21};
    decoder.Feed(first, 3);
    decoder.Feed(second, 1);
    EXPECT_EQ("W116=7 ", recorder.events);
}

// The register-8 sequence of one DAC word: select, 32 clocked bits from bit 31, deselect.
void SendDacWord(SimDacLine& line, uint32_t word, int bits = 32)
{
    line.Write(0);
    line.Write(4);
    for (int bit = bits - 1; bit >= 0; --bit) {
        uint8_t d = static_cast<uint8_t>((word >> bit) & 1);
        line.Write(static_cast<uint8_t>(4 + d));
        line.Write(static_cast<uint8_t>(6 + d));
        line.Write(static_cast<uint8_t>(4 + d));
    }
    line.Write(4);
    line.Write(0);
}

TEST(SimDacLine, LatchesEachChannelWordWithItsCodes)
{
    SimDacLine line;
    SendDacWord(line, 0x100013E0); // channel 1: code 248, second word code 0
    SendDacWord(line, 0x2D902324); // channel 2: codes 201 and 868
    EXPECT_EQ(2u, line.transfers);
    EXPECT_EQ(0u, line.errors);
    EXPECT_EQ(0x100013E0u, line.words[0]);
    EXPECT_EQ(0x2D902324u, line.words[1]);
    EXPECT_EQ(248, line.codes[0]);
    EXPECT_EQ(0, line.codes[8]);
    EXPECT_EQ(201, line.codes[1]);
    EXPECT_EQ(868, line.codes[9]);
}

TEST(SimDacLine, WrongBitCountOrAddressIsNotLatched)
{
    SimDacLine line;
    SendDacWord(line, 0x100013E0 >> 1, 31);
    SendDacWord(line, 0x000013E0); // high half without its channel address
    SendDacWord(line, 0x90009000); // address 9 does not exist
    EXPECT_EQ(0u, line.transfers);
    EXPECT_EQ(3u, line.errors);
    EXPECT_EQ(0u, line.words[0]);
}

} // namespace
