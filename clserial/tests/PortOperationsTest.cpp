// The five port operations over a scripted line: the exact characters on the wire, the
// time-outs, the information block rules and every failure result.
#include "CCLPort.h"
#include "ClProtocol.h"
#include "FakeSerialLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Accepts two characters whose second has the read-address tag in its top three bits, then
// rebuilds the register number. Each character holds four of its bits in bits 1 to 4, low half
// first: 0x07 gives 3 and 0x61 gives 0, so the pair asks for register 3. When the answer is false,
// *reg is left unset.
bool IsReadFrame(const Bytes& chars, uint8_t* reg)
{
    if (chars.size() != 2 || (chars[1] & 0xE0) != (TAG_READ_ADDR & 0xE0))
        return false;
    *reg = static_cast<uint8_t>((((chars[1] >> 1) & 0x0F) << 4) | ((chars[0] >> 1) & 0x0F));
    return true;
}

// Uses the same builder as the port code, so a comparison with this frame proves the register, the
// value and the order of writes, but not the encoding. The ClEncoding tests pin that with literal
// characters.
Bytes WriteFrame(uint8_t reg, uint8_t value)
{
    Bytes frame(4);
    ClBuildWriteFrame(reg, value, frame.data());
    return frame;
}

// Builds an information reply: the length word low byte first, four signature characters at bytes
// 2 to 5, then byte 6. A length of 504 (0x01F8) becomes 0xF8, 0x01. The signature must point to at
// least four characters.
Bytes InfoReply(uint16_t lengthWord, const char* signature, uint8_t byte6)
{
    Bytes reply(CL_INFO_WIRE_SIZE);
    // Neighbouring filler bytes differ, so a block copied from the wrong offset does not match.
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<uint8_t>(i * 7 + 3);
    reply[0] = static_cast<uint8_t>(lengthWord);
    reply[1] = static_cast<uint8_t>(lengthWord >> 8);
    // Copying by count rather than as a string lets a case pass a signature that begins with a
    // zero character.
    std::memcpy(&reply[2], signature, 4);
    reply[6] = byte6;
    return reply;
}

// A camera that answers register reads with `registerValue` (status reads with busy for the
// first `busyPolls` polls) and the information read with `info`.
struct ScriptedCamera {
    uint8_t registerValue = 0;
    // Counted against polls, so the status turns idle once this many busy answers have gone out.
    int busyPolls = 0;
    uint8_t idleStatus = 0; // the status once not busy: bits 0-6 carry other state
    uint8_t busyStatus = STATUS_BUSY;
    // Counts every status read, the final idle one included, which lets a test check exactly how
    // often the port asked.
    int polls = 0;
    Bytes info = InfoReply(504, "VINF", 0);

    // The lambda keeps a pointer to this camera, so the camera must still exist whenever the line
    // gets a write. Settings changed after Attach still take effect. Each reply goes into the
    // line's input while the write is handled, ready for the read that follows; frames that match
    // neither branch get no reply.
    void Attach(FakeSerialLine& line)
    {
        line.respond = [this](FakeSerialLine& l, const Bytes& chars) {
            uint8_t reg;
            if (IsReadFrame(chars, &reg)) {
                // The counter is compared before it is raised: with busyPolls 3, polls 0, 1 and 2
                // answer busy, the fourth answers idle, and polls ends at 4.
                if (reg == REG_STATUS)
                    l.input.push_back(polls++ < busyPolls ? busyStatus : idleStatus);
                else
                    l.input.push_back(registerValue);
            } else if (chars == WriteFrame(REG_COMMAND, CMD_READ_INFO)) {
                // The whole reply is queued whatever its contents, so judging the length word and
                // signature is left to the port.
                l.input.insert(l.input.end(), info.begin(), info.end());
            }
        };
    }
};

TEST(ClEncoding, ExamplesTravelAsTheseCharacters)
{
    uint8_t frame[4];
    ClBuildReadFrame(0, frame);
    EXPECT_EQ(Bytes({0x01, 0x61}), Bytes(frame, frame + 2));
    // Each half byte is shifted left by one with bit 0 set, and the tag goes into the high
    // character. Register 116 is 0x74: low half 4 gives 0x09, high half 7 gives 0x0F, and with the
    // write tag 0xAF. The value 7 gives 0x0F and, for its zero high half, 0x21.
    ClBuildWriteFrame(116, 7, frame);
    EXPECT_EQ(Bytes({0x09, 0xAF, 0x0F, 0x21}), Bytes(frame, frame + 4));
    ClBuildWriteFrame(254, 1, frame);
    EXPECT_EQ(Bytes({0x1D, 0xBF, 0x03, 0x21}), Bytes(frame, frame + 4));
    // 0x80 and 0xFF are the edges: an empty low half must still give 0x01, and a full half must
    // stay within bits 1 to 4 without spilling into the tag bits.
    EXPECT_EQ(0x01, ClEncodeLow(0x80));
    EXPECT_EQ(0x31, ClEncodeHigh(0x80, TAG_DATA));
    EXPECT_EQ(0x1F, ClEncodeLow(0xFF));
    EXPECT_EQ(0x3F, ClEncodeHigh(0xFF, TAG_DATA));
}

// Goes through all 256 byte values with each of the three tags, so no pair of halves can disturb
// the tag or the set bit 0.
TEST(ClEncoding, EveryByteStaysInItsCharacterClassAndDecodesBack)
{
    const uint8_t tags[] = {TAG_READ_ADDR, TAG_WRITE_ADDR, TAG_DATA};
    for (int b = 0; b < 256; ++b) {
        uint8_t low = ClEncodeLow(static_cast<uint8_t>(b));
        // The mask 0xE1 keeps the three tag bits and bit 0. A low character must have the tag bits
        // clear and bit 0 set, whatever byte it carries.
        EXPECT_EQ(0x01, low & 0xE1) << "byte " << b;
        for (uint8_t tag : tags) {
            uint8_t high = ClEncodeHigh(static_cast<uint8_t>(b), tag);
            EXPECT_EQ(tag & 0xE1, high & 0xE1) << "byte " << b << " tag " << int(tag);
            int decoded = (((high >> 1) & 0x0F) << 4) | ((low >> 1) & 0x0F);
            EXPECT_EQ(b, decoded);
        }
    }
}

TEST(ClPortRead, FlushesStaleInputThenReadsTheRawByte)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    ScriptedCamera camera;
    camera.registerValue = 0x42;
    camera.Attach(line);
    // Without a flush before the request, the one-byte read would take this 0x55 instead of the
    // camera's 0x42.
    line.input.push_back(0x55); // left over from an earlier exchange

    uint8_t value = 0;
    EXPECT_EQ(0, port.ReadRegister(line.Ref(), 3, &value));
    EXPECT_EQ(0x42, value);
    EXPECT_EQ(1, line.flushes);
    ASSERT_EQ(1u, line.writes.size());
    // Register 3 has low half 3, sent as 0x07, and high half 0, sent as 0x61 with the read tag.
    EXPECT_EQ(Bytes({0x07, 0x61}), line.writes[0].chars) << Hex(line.writes[0].chars);
    EXPECT_EQ(100u, line.writes[0].timeoutMs);
    // One byte is asked for: the reply is the plain register value, not a pair of encoded
    // characters.
    EXPECT_EQ(std::vector<uint32_t>({1}), line.readSizes);
    EXPECT_EQ(std::vector<uint32_t>({100}), line.readTimeouts);
}

TEST(ClPortWrite, RegisterWriteIsOneFrameWithoutFlushOrReply)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    EXPECT_EQ(0, port.WriteRegister(line.Ref(), 116, 7));
    EXPECT_EQ(0, line.flushes);
    // No read may be tried after a register write; waiting for an answer that does not come would
    // cost a time-out.
    EXPECT_TRUE(line.readSizes.empty());
    ASSERT_EQ(1u, line.writes.size());
    EXPECT_EQ(Bytes({0x09, 0xAF, 0x0F, 0x21}), line.writes[0].chars);
    EXPECT_EQ(100u, line.writes[0].timeoutMs);
}

TEST(ClPortWrite, BlockFramesCarryTheirBytesInOrder)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    // The number 512 as four bytes, low byte first. The byte 0x02 is the one that shows up as
    // 0x05, 0x21 in the expected frame.
    const uint8_t word512[4] = {0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(0, port.WriteData(line.Ref(), word512, 4));
    // A null pointer is accepted as long as the length is zero; the frame then consists of the two
    // address characters alone.
    EXPECT_EQ(0, port.WriteData(line.Ref(), nullptr, 0));
    ASSERT_EQ(2u, line.writes.size());
    EXPECT_EQ(Bytes({0x01, 0xBF, 0x01, 0x21, 0x05, 0x21, 0x01, 0x21, 0x01, 0x21}), line.writes[0].chars)
        << Hex(line.writes[0].chars);
    // Block frames get 500 ms where a register write gets 100 ms.
    EXPECT_EQ(500u, line.writes[0].timeoutMs);
    EXPECT_EQ(Bytes({0x01, 0xBF}), line.writes[1].chars);
}

TEST(ClPortWrite, OneFrameHoldsAtMost4095Bytes)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    Bytes data(4096, 0xA5);
    EXPECT_EQ(0, port.WriteData(line.Ref(), data.data(), 4095));
    ASSERT_EQ(1u, line.writes.size());
    // Two address characters plus two for each byte: 2 + 2 * 4095 = 8192.
    EXPECT_EQ(8192u, line.writes[0].chars.size());
    // One byte more would need 8194 characters. A negative length and a null pointer with a length
    // above zero are turned down with the same result.
    EXPECT_EQ(CL_PORT_FAILED, port.WriteData(line.Ref(), data.data(), 4096));
    EXPECT_EQ(CL_PORT_FAILED, port.WriteData(line.Ref(), data.data(), -1));
    EXPECT_EQ(CL_PORT_FAILED, port.WriteData(line.Ref(), nullptr, 1));
    EXPECT_EQ(1u, line.writes.size()) << "a refused block sends nothing";
}

// Checks the whole exchange in order: a block frame with the word 0, one with the word 512, the
// command write to register 116, then a single read. The camera replies to the command frame, so a
// read placed before it would find nothing.
TEST(ClPortInfo, ReadStreamsTheWordsStartsTheCommandAndReadsTheBlock)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    ScriptedCamera camera;
    camera.Attach(line);
    uint8_t block[CL_INFO_BLOCK_SIZE];
    EXPECT_EQ(0, port.ReadInfoBlock(line.Ref(), block));
    ASSERT_EQ(3u, line.writes.size());
    EXPECT_EQ(Bytes({0x01, 0xBF, 0x01, 0x21, 0x01, 0x21, 0x01, 0x21, 0x01, 0x21}), line.writes[0].chars);
    EXPECT_EQ(Bytes({0x01, 0xBF, 0x01, 0x21, 0x05, 0x21, 0x01, 0x21, 0x01, 0x21}), line.writes[1].chars);
    EXPECT_EQ(Bytes({0x09, 0xAF, 0x0F, 0x21}), line.writes[2].chars);
    EXPECT_EQ(500u, line.writes[0].timeoutMs);
    EXPECT_EQ(100u, line.writes[2].timeoutMs);
    // The reply is fetched in one read of 512 bytes with a time-out of 1000 ms, longer than either
    // kind of write gets.
    EXPECT_EQ(std::vector<uint32_t>({512}), line.readSizes);
    EXPECT_EQ(std::vector<uint32_t>({1000}), line.readTimeouts);
    EXPECT_EQ(1, line.flushes);
    EXPECT_EQ(0, std::memcmp(block, camera.info.data(), CL_INFO_BLOCK_SIZE));
}

// Each row gives a length word, a signature and byte 6, and says how much of the block must
// change. A length of 600 is cut to 504, 10 copies ten bytes, and 0 succeeds with nothing copied.
// Letter case in the signature does not matter, but a wrong letter, a leading zero or a nonzero
// byte 6 gives -1 and leaves the block as it was.
TEST(ClPortInfo, LengthWordAndSignatureDecideWhatIsCopied)
{
    struct Case {
        uint16_t lengthWord;
        const char* signature;
        uint8_t byte6;
        int32_t result;
        size_t copied;
    } cases[] = {
        {600, "VINF", 0, 0, 504},  {504, "VINF", 0, 0, 504}, {10, "VINF", 0, 0, 10},
        {0, "VINF", 0, 0, 0},      {504, "vinf", 0, 0, 504}, {504, "ViNf", 0, 0, 504},
        {504, "VINF", 'X', -1, 0}, {504, "VINX", 0, -1, 0},  {504, "\0INF", 0, -1, 0},
    };
    for (const Case& c : cases) {
        // A reply byte can equal one fill value but not both, so running each row twice exposes a
        // byte that was skipped as well as one written past the allowed length.
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
            FakeSerialLine line;
            CCLPort port;
            BindFakeLine(port);
            ScriptedCamera camera;
            camera.info = InfoReply(c.lengthWord, c.signature, c.byte6);
            camera.Attach(line);
            uint8_t block[CL_INFO_BLOCK_SIZE];
            std::memset(block, fill, sizeof block);
            EXPECT_EQ(c.result, port.ReadInfoBlock(line.Ref(), block)) << "length " << c.lengthWord;
            for (size_t i = 0; i < CL_INFO_BLOCK_SIZE; ++i) {
                // Bytes from the copied count onwards must still hold the fill: the port neither
                // clears nor pads the rest of the caller's block.
                uint8_t expected = i < c.copied ? camera.info[i] : fill;
                ASSERT_EQ(expected, block[i]) << "length " << c.lengthWord << " byte " << i << " fill " << int(fill);
            }
        }
    }
}

// The size is rounded down to a multiple of four, so 1027 becomes 1024 and the last three bytes
// are not sent. Then come register 117 with 1, register 116 with 2, and a status read. The camera
// is idle from the start, so one poll ends the wait and the total is five writes.
TEST(ClPortBlock, Size1027StreamsTheLengthWord1024And1024Bytes)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    ScriptedCamera camera;
    camera.Attach(line);
    Bytes data(1027);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(0, port.WriteBlockAndWait(line.Ref(), data.data(), 1027));
    ASSERT_EQ(5u, line.writes.size());
    // 1024 is 0x0400, low byte first 00 04 00 00. The byte 4 travels as 0x09, 0x21.
    EXPECT_EQ(Bytes({0x01, 0xBF, 0x01, 0x21, 0x09, 0x21, 0x01, 0x21, 0x01, 0x21}), line.writes[0].chars)
        << Hex(line.writes[0].chars);
    Bytes expectedData(2 + 2 * 1024);
    ClBuildBlockFrame(data.data(), 1024, expectedData.data());
    EXPECT_EQ(expectedData, line.writes[1].chars);
    EXPECT_EQ(WriteFrame(117, 1), line.writes[2].chars);
    EXPECT_EQ(WriteFrame(116, 2), line.writes[3].chars);
    EXPECT_EQ(Bytes({0x01, 0x61}), line.writes[4].chars);
}

// Shared by all the pumps, which take no arguments and so have nowhere else to count. A test that
// depends on the number sets it to zero before the call.
int gPumpCalls;
OsPumpResult CountingPump()
{
    ++gPumpCalls;
    return OsPumpResult::Continue;
}
OsPumpResult QuittingPump()
{
    ++gPumpCalls;
    return OsPumpResult::Quit;
}

TEST(ClPortBlock, WaitPollsWithoutPauseAndRunsTheQueueBetweenPolls)
{
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    ScriptedCamera camera;
    // Three busy answers and one idle answer make four polls. The pump runs after each busy answer
    // and not after the idle one, hence three calls.
    camera.busyPolls = 3;
    camera.Attach(line);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    gPumpCalls = 0;
    EXPECT_EQ(0, port.WriteBlockAndWait(line.Ref(), data, 8, CountingPump));
    EXPECT_EQ(4, camera.polls);
    EXPECT_EQ(3, gPumpCalls);
    // The block and register writes before the wait do not flush, so the four flushes all belong
    // to the four polls.
    EXPECT_EQ(4, line.flushes) << "every poll flushes first";

    FakeSerialLine quitLine;
    ScriptedCamera busyForever;
    // Far more busy answers than the test could ever use up, so Quit from the pump is what ends
    // this wait.
    busyForever.busyPolls = 1 << 30;
    busyForever.Attach(quitLine);
    gPumpCalls = 0;
    // The same port object serves a second line, since the line is passed with each call. Quit
    // ends the wait after one poll and is reported as a failure even though the block has already
    // been written.
    EXPECT_EQ(CL_PORT_FAILED, port.WriteBlockAndWait(quitLine.Ref(), data, 8, QuittingPump));
    EXPECT_EQ(1, busyForever.polls);
    EXPECT_EQ(1, gPumpCalls);
}

// A pump that ends the wait after many polls: a wait that misreads the status fails here in
// moments instead of polling for ever.
OsPumpResult BoundedPump()
{
    // The count is raised first, so 999 calls continue and the 1000th quits.
    return ++gPumpCalls < 1000 ? OsPumpResult::Continue : OsPumpResult::Quit;
}

// A wait that took any nonzero status as busy would go on at idle 0x01 until the pump quits. One
// that compared with exactly 0x80 would stop too early at busy 0xFF, after one poll. The pair 0xFF
// and 0x7F differs in bit 7 alone.
TEST(ClPortBlock, OnlyBit7OfTheStatusMeansBusy)
{
    struct Case {
        uint8_t busy, idle;
    } cases[] = {{0x80, 0x00}, {0x80, 0x01}, {0x80, 0x7F}, {0xFF, 0x7F}, {0x81, 0x40}};
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        FakeSerialLine line;
        CCLPort port;
        BindFakeLine(port);
        ScriptedCamera camera;
        camera.busyPolls = 2;
        camera.busyStatus = c.busy;
        camera.idleStatus = c.idle;
        camera.Attach(line);
        gPumpCalls = 0;
        EXPECT_EQ(0, port.WriteBlockAndWait(line.Ref(), data, 8, BoundedPump))
            << std::hex << int(c.busy) << "/" << int(c.idle);
        // Two busy answers and the idle one. The count catches a wait that returns success too
        // soon, which the result alone would not show.
        EXPECT_EQ(3, camera.polls) << "busy 0x" << std::hex << int(c.busy) << ", then 0x" << int(c.idle);
    }
}

TEST(ClPortBlock, BlockLargerThanOneFrameIsNotStarted)
{
    Bytes data(8192, 1);
    // The limit is checked after rounding: 4098 becomes 4096 and 65535 becomes 65532, both above
    // the 4095 bytes a frame can hold. The refusal comes before the length word is written, so the
    // camera is not left with half a transfer.
    for (uint32_t size : {4096u, 4098u, 65535u}) {
        FakeSerialLine line;
        CCLPort port;
        BindFakeLine(port);
        EXPECT_EQ(CL_PORT_FAILED, port.WriteBlockAndWait(line.Ref(), data.data(), size, CountingPump)) << size;
        EXPECT_TRUE(line.writes.empty()) << size;
    }
    FakeSerialLine line;
    CCLPort port;
    BindFakeLine(port);
    ScriptedCamera camera;
    camera.Attach(line);
    EXPECT_EQ(0, port.WriteBlockAndWait(line.Ref(), data.data(), 4095, CountingPump));
    // 4095 rounds down to 4092 and fits. Write 0 is the length word, so the data frame is write 1.
    EXPECT_EQ(2u + 2 * 4092, line.writes[1].chars.size());
}

// Every row of the failure table: which entry point is missing or which call fails, and the
// result each operation reports.
enum class Op { ReadRegister, WriteRegister, WriteData, ReadInfoBlock, WriteBlockAndWait };

// One row of the table: the state of the port and line before the call, and the result the call
// must give.
struct FailureCase {
    const char* name;
    Op op;
    // Whether the port has its library and its write and read entry points.
    bool library, write, read;
    // Which write of the operation fails, counted from 0; -1 lets all of them succeed. In a block
    // write, 1 is the data frame and 4 the first status poll.
    int failWriteNumber;
    // The code the line's read returns, or 0 for a read that works.
    int32_t readFailure;
    int32_t expected;
};

// A failed read passes its own code on. A failed write does so in WriteRegister and WriteData, but
// becomes CL_PORT_FAILED where the write was the request for an answer. In the longer operations,
// the rows marked as ignored show that a failed word or data frame does not stop the sequence.
const FailureCase kFailures[] = {
    {"read: no library", Op::ReadRegister, false, true, true, -1, 0, CL_PORT_FAILED},
    {"read: no write entry", Op::ReadRegister, true, false, true, -1, 0, CL_PORT_FAILED},
    {"read: write fails", Op::ReadRegister, true, true, true, 0, 0, CL_PORT_FAILED},
    {"read: no read entry", Op::ReadRegister, true, true, false, -1, 0, CL_PORT_NOT_BOUND},
    {"read: read fails", Op::ReadRegister, true, true, true, -1, CL_ERR_TIMEOUT, CL_ERR_TIMEOUT},
    {"write: no library", Op::WriteRegister, false, true, true, -1, 0, CL_PORT_NOT_BOUND},
    {"write: no write entry", Op::WriteRegister, true, false, true, -1, 0, CL_PORT_NOT_BOUND},
    {"write: write fails", Op::WriteRegister, true, true, true, 0, 0, CL_ERR_PORT_IN_USE},
    {"data: no write entry", Op::WriteData, true, false, true, -1, 0, CL_PORT_NOT_BOUND},
    {"data: write fails", Op::WriteData, true, true, true, 0, 0, CL_ERR_PORT_IN_USE},
    {"info: no write entry", Op::ReadInfoBlock, true, false, true, -1, 0, CL_PORT_FAILED},
    {"info: word write fails (ignored)", Op::ReadInfoBlock, true, true, true, 0, 0, CL_PORT_OK},
    {"info: command write fails", Op::ReadInfoBlock, true, true, true, 2, 0, CL_PORT_FAILED},
    {"info: no read entry", Op::ReadInfoBlock, true, true, false, -1, 0, CL_PORT_NOT_BOUND},
    {"info: read fails", Op::ReadInfoBlock, true, true, true, -1, CL_ERR_TIMEOUT, CL_ERR_TIMEOUT},
    {"block: no library", Op::WriteBlockAndWait, false, true, true, -1, 0, CL_PORT_FAILED},
    {"block: no write entry", Op::WriteBlockAndWait, true, false, true, -1, 0, CL_PORT_FAILED},
    {"block: data write fails (ignored)", Op::WriteBlockAndWait, true, true, true, 1, 0, CL_PORT_OK},
    {"block: poll write fails", Op::WriteBlockAndWait, true, true, true, 4, 0, CL_PORT_FAILED},
    {"block: no read entry", Op::WriteBlockAndWait, true, true, false, -1, 0, CL_PORT_NOT_BOUND},
    {"block: poll read fails", Op::WriteBlockAndWait, true, true, true, -1, CL_ERR_TIMEOUT, CL_ERR_TIMEOUT},
};

TEST(ClPortFailures, EachOperationReportsItsTableResult)
{
    for (const FailureCase& c : kFailures) {
        FakeSerialLine line;
        line.failWriteNumber = c.failWriteNumber;
        line.writeFailure = CL_ERR_PORT_IN_USE;
        line.readFailure = c.readFailure;
        ScriptedCamera camera;
        camera.Attach(line);
        CCLPort port;
        BindFakeLine(port, c.write, c.read, true);
        // Cleared after binding, so the entry points are still set and the row shows that a null
        // library alone is enough to refuse the call.
        if (!c.library)
            port.library = nullptr;
        uint8_t value = 0;
        uint8_t block[CL_INFO_BLOCK_SIZE] = {};
        const uint8_t data[4] = {1, 2, 3, 4};
        int32_t result = 0;
        switch (c.op) {
        case Op::ReadRegister: result = port.ReadRegister(line.Ref(), 5, &value); break;
        case Op::WriteRegister: result = port.WriteRegister(line.Ref(), 5, 6); break;
        case Op::WriteData: result = port.WriteData(line.Ref(), data, 4); break;
        case Op::ReadInfoBlock: result = port.ReadInfoBlock(line.Ref(), block); break;
        // The camera is idle by default, so rows that reach the wait end it at the first poll.
        case Op::WriteBlockAndWait: result = port.WriteBlockAndWait(line.Ref(), data, 4, CountingPump); break;
        }
        EXPECT_EQ(c.expected, result) << c.name;
    }
}

} // namespace
