// The timed serial line: character times at each baud rate, replies in pieces, reads that wait
// for their bytes or their time-out, writes cut at their time-out, and the faults on a timed
// line. The clock is the test's own: every wait is checked by its computed length, none is made.
#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "SimSerialApi.h"
#include "SimTestSupport.h"
#include "SimWireTiming.h"
#include "clsersim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Port 0 has a camera and port 1 has none. With the defaults the reply starts at once and runs
// without gaps, one character time per byte.
std::string TimedIni(uint32_t latencyMs = 0, uint32_t chunkBytes = 0, uint32_t gapMs = 0)
{
    return "[device]\nwire_timing = on\nreply_latency_ms = " + std::to_string(latencyMs) +
           "\nreply_chunk_bytes = " + std::to_string(chunkBytes) + "\nreply_chunk_gap_ms = " + std::to_string(gapMs) +
           "\n[port0]\ncamera = class2\n[port1]\ncamera = none\n";
}

// Sends a register-read frame; the line is timed, so this takes two characters' time.
CLINT32 SendRead(hSerRef ref, uint8_t reg)
{
    uint8_t frame[CL_READ_FRAME_SIZE];
    ClBuildReadFrame(reg, frame);
    CLUINT32 size = CL_READ_FRAME_SIZE;
    return clSerialWrite(ref, reinterpret_cast<CLINT8*>(frame), &size, CL_TIMEOUT_REGISTER_MS);
}

// Asks for the 512 bytes of the information block, as the driver does (words 0 and 512, then
// command 7); the camera's answer is then on its way.
void AskForInfoBlock(SimTestPort& sim)
{
    uint8_t word[4];
    ClPutLe32(0, word);
    ASSERT_EQ(0, sim.port.WriteData(sim.ref, word, 4));
    ClPutLe32(CL_INFO_WIRE_SIZE, word);
    ASSERT_EQ(0, sim.port.WriteData(sim.ref, word, 4));
    // The command goes last because it starts the answer. The clock then stands at the end of its
    // frame, which the tests take as time zero of the reply.
    ASSERT_EQ(0, sim.port.WriteRegister(sim.ref, REG_COMMAND, CMD_READ_INFO));
}

CLUINT32 Available(hSerRef ref)
{
    // An unlikely start value, so a call that reports success without setting the count is
    // noticed.
    CLUINT32 count = 0xDEAD;
    EXPECT_EQ(CL_ERR_NO_ERR, clGetNumBytesAvail(ref, &count));
    return count;
}

TEST(SimWireTiming, KeysAreTakenFromTheDeviceSection)
{
    // Also covers the accepted spellings: ON in capitals, a comment after the value, and 0x40 read
    // as 64.
    SimConfigResult result = SimParseConfig("[device]\nwire_timing = ON   ; real line speed\nreply_latency_ms = 7\n"
                                            "reply_chunk_bytes = 0x40\nreply_chunk_gap_ms = 2\n",
                                            "x.ini");
    EXPECT_EQ("", result.message);
    EXPECT_TRUE(result.config.timing.enabled);
    EXPECT_EQ(7u, result.config.timing.latencyMs);
    EXPECT_EQ(64u, result.config.timing.chunkBytes);
    EXPECT_EQ(2u, result.config.timing.chunkGapMs);
    EXPECT_FALSE(SimParseConfig("[device]\nwire_timing = off\n", "x.ini").config.timing.enabled);
    EXPECT_FALSE(SimParseConfig("[device]\nreply_latency_ms = 5\n", "x.ini").config.timing.enabled)
        << "the other keys do not switch the timing on";
    EXPECT_FALSE(SimDefaultConfig().timing.enabled);
}

TEST(SimWireTiming, CharacterTimeAtEachBaudRateCode)
{
    // A character is 10 bits, and its time is rounded up to whole microseconds: 10000000 / 9600 =
    // 1041.7 gives 1042, and 10000000 / 230400 = 43.4 gives 44. A code that is not a single bit,
    // such as 0, 3 or 0x18, gives 0.
    const struct {
        uint32_t code;
        uint64_t microseconds;
    } cases[] = {{1, 1042}, {2, 521},  {4, 261}, {8, 174}, {16, 87}, {32, 44},
                 {64, 22},  {128, 11}, {0, 0},   {3, 0},   {0x18, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.microseconds, SimCharacterMicroseconds(c.code)) << "code " << c.code;
}

TEST(SimWireTiming, OffByDefaultTheLineNeverWaits)
{
    SimTestClock clock;
    // The test clock is passed although timing is off, so that a wait made by mistake would show
    // in it.
    UseGrabber(std::string(), clock);
    SimTestPort sim(0);
    uint8_t value = 0;
    ASSERT_EQ(0, sim.port.ReadRegister(sim.ref, REG_VERSION, &value));
    EXPECT_EQ(20, value);
    CLUINT32 size = 1;
    // The one answer byte has been taken, so this read finds nothing and times out at once instead
    // of waiting 100 ms.
    EXPECT_EQ(CL_ERR_TIMEOUT, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(&value), &size, 100));
    EXPECT_EQ(0, clock.sleeps);
    EXPECT_EQ(1000000u, clock.now);
}

TEST(SimWireTiming, RegisterReadTakesFrameLatencyAndReplyAtEachRate)
{
    const uint32_t codes[] = {CL_BAUDRATE_9600, CL_BAUDRATE_19200, CL_BAUDRATE_38400, CL_BAUDRATE_57600,
                              CL_BAUDRATE_115200};
    for (uint32_t latency : {0u, 3u}) {
        for (uint32_t code : codes) {
            SimTestClock clock;
            UseGrabber(TimedIni(latency), clock);
            SimTestPort sim(0);
            ASSERT_EQ(CL_ERR_NO_ERR, clSetBaudRate(sim.ref, code));
            const uint64_t c = SimCharacterMicroseconds(code);
            // Taken after the setup, so the times below cover the request and its reply alone.
            const uint64_t start = clock.now;
            ASSERT_EQ(CL_ERR_NO_ERR, SendRead(sim.ref, REG_VERSION));
            EXPECT_EQ(start + 2 * c, clock.now) << "the write lasts its two characters, code " << code;
            EXPECT_EQ(0u, Available(sim.ref)) << "nothing has arrived yet";
            uint8_t value = 0;
            CLUINT32 size = 1;
            ASSERT_EQ(CL_ERR_NO_ERR, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(&value), &size, 100));
            EXPECT_EQ(20, value);
            // Two characters out, the latency, one character back. At 9600 baud with 3 ms latency
            // that is 3 * 1042 + 3000 = 6126 us.
            EXPECT_EQ(start + 3 * c + latency * 1000u, clock.now) << "code " << code << ", latency " << latency;
        }
    }
}

TEST(SimWireTiming, PiecesBecomeReadableWhole)
{
    SimTestClock clock;
    UseGrabber(TimedIni(0, 64, 2), clock);
    SimTestPort sim(0);
    ASSERT_EQ(CL_ERR_NO_ERR, clSetBaudRate(sim.ref, CL_BAUDRATE_115200));
    AskForInfoBlock(sim);
    const uint64_t t0 = clock.now;
    // 64 * 87 = 5568 us for one piece at 115200 baud.
    const uint64_t piece = 64 * SimCharacterMicroseconds(CL_BAUDRATE_115200);
    // Piece n is readable at n * 5568 + (n - 1) * 2000 us: the first at 5568, the second at 13136,
    // the eighth at 58544. The steps one microsecond earlier show that a piece does not become
    // readable byte by byte.
    const struct {
        uint64_t at;
        CLUINT32 available;
    } steps[] = {
        {t0 + piece - 1, 0},
        {t0 + piece, 64},
        {t0 + 2 * piece + 2000 - 1, 64},
        {t0 + 2 * piece + 2000, 128},
        {t0 + 8 * piece + 7 * 2000, 512},
    };
    for (const auto& s : steps) {
        // The clock is set by hand; asking for the count takes no bytes, so the counts add up from
        // step to step.
        clock.now = s.at;
        EXPECT_EQ(s.available, Available(sim.ref)) << "at +" << s.at - t0 << " us";
    }
    // A read started before the end waits for its last piece.
    clock.now = t0;
    std::vector<uint8_t> block(CL_INFO_WIRE_SIZE);
    CLUINT32 size = CL_INFO_WIRE_SIZE;
    ASSERT_EQ(CL_ERR_NO_ERR, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(block.data()), &size, 1000));
    // The read returns when the last byte is in, after 58.5 ms, and does not use up its 1000 ms.
    EXPECT_EQ(t0 + 8 * piece + 7 * 2000, clock.now);
    // The text sits at bytes 2 to 5 of the block, and compare gives 0 when it is equal.
    EXPECT_EQ(0, std::string(block.begin() + 2, block.begin() + 6).compare("VINF"));
}

TEST(SimWireTiming, ShortReadWaitsItsTimeOutAndTheRestFollows)
{
    // 512 bytes at 9600 baud take 533 ms: a 100 ms read gets what came in 100 ms.
    SimTestClock clock;
    UseGrabber(TimedIni(), clock);
    SimTestPort sim(0);
    AskForInfoBlock(sim);
    const uint64_t t0 = clock.now;
    std::vector<uint8_t> block(CL_INFO_WIRE_SIZE);
    // A size of 0 with a reply on its way: the call has to succeed and leave the clock alone.
    CLUINT32 size = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(block.data()), &size, 100));
    EXPECT_EQ(t0, clock.now) << "a read of nothing has nothing to wait for";
    size = CL_INFO_WIRE_SIZE;
    EXPECT_EQ(CL_ERR_TIMEOUT, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(block.data()), &size, 100));
    EXPECT_EQ(t0 + 100000, clock.now) << "the read waits its whole time-out";
    // 95 whole characters. The 96th would be complete at 96 * 1042 = 100032 us, just after the
    // time-out.
    EXPECT_EQ(100000u / 1042u, size);
    // The 417 bytes still to come; they are read in behind the first 95.
    CLUINT32 rest = CL_INFO_WIRE_SIZE - size;
    EXPECT_EQ(CL_ERR_NO_ERR, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(block.data() + size), &rest, 1000));
    EXPECT_EQ(CL_INFO_WIRE_SIZE - size, rest) << "nothing is lost";
    // The reply kept its own schedule during the first read, so the end is 512 characters after t0
    // however the reads were split.
    EXPECT_EQ(t0 + 512 * 1042u, clock.now);
    uint8_t eeprom[512];
    ASSERT_EQ(SIM_OK, SimGetEeprom(0, eeprom));
    // Equal to the EEPROM as a whole, so no byte was lost or doubled where the two reads meet.
    EXPECT_EQ(std::vector<uint8_t>(eeprom, eeprom + 512), block);
}

TEST(SimWireTiming, FaultsAndEmptyPortsWaitTheirTimeOut)
{
    // Each row sends one register read and then reads one byte. The row with 250 ms shows that the
    // wait follows the caller's time-out and is not a fixed length.
    const struct {
        uint32_t port, fault, latencyMs;
        CLUINT32 timeoutMs, expectedBytes;
        int32_t expected;
    } cases[] = {
        {0, 0, 0, 100, 1, CL_ERR_NO_ERR},
        {0, SIM_FAULT_NO_ANSWER, 0, 100, 0, CL_ERR_TIMEOUT},
        {0, SIM_FAULT_READ_TIMEOUT, 0, 100, 0, CL_ERR_TIMEOUT},
        {0, SIM_FAULT_SHORT_ANSWER, 0, 250, 0, CL_ERR_TIMEOUT}, // a one-byte answer is lost whole
        {0, 0, 150, 100, 0, CL_ERR_TIMEOUT},                    // a camera that answers late
        {1, 0, 0, 100, 0, CL_ERR_TIMEOUT},                      // nobody on the port
    };
    for (const auto& c : cases) {
        SimTestClock clock;
        UseGrabber(TimedIni(c.latencyMs), clock);
        SimTestPort sim(c.port);
        // The fault is set after the port is open, so it acts on the traffic and not on the
        // opening.
        ASSERT_EQ(SIM_OK, SimSetFaults(c.port, c.fault));
        // The request goes out without error in each row, even to the empty port, so what differs
        // is the read.
        ASSERT_EQ(CL_ERR_NO_ERR, SendRead(sim.ref, REG_VERSION));
        const uint64_t t0 = clock.now;
        uint8_t value = 0;
        CLUINT32 size = 1;
        EXPECT_EQ(c.expected, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(&value), &size, c.timeoutMs))
            << "fault " << c.fault << ", port " << c.port;
        // After a time-out the size comes back as 0, not as the 1 that was asked for.
        EXPECT_EQ(c.expectedBytes, size);
        // Counted from the end of the write, so a byte that arrives without latency takes one
        // character time, 1042 us.
        const uint64_t waited = clock.now - t0;
        if (c.expected == CL_ERR_TIMEOUT)
            EXPECT_EQ(c.timeoutMs * 1000u, waited) << "fault " << c.fault << ": the whole time-out, no more";
        else
            EXPECT_EQ(1042u, waited);
    }
}

TEST(SimWireTiming, LateByteOutlivesTheFlushBeforeItArrives)
{
    // A reply that comes after its read gave up is still on the line: a flush made before it
    // arrives cannot drop it, one made after it does.
    SimTestClock clock;
    UseGrabber(TimedIni(150), clock);
    SimTestPort sim(0);
    ASSERT_EQ(CL_ERR_NO_ERR, SendRead(sim.ref, REG_VERSION));
    // When the late byte is complete: 150 ms of latency and one character after the request.
    const uint64_t ready = clock.now + 150000 + 1042;
    uint8_t value = 0;
    CLUINT32 size = 1;
    EXPECT_EQ(CL_ERR_TIMEOUT, clSerialRead(sim.ref, reinterpret_cast<CLINT8*>(&value), &size, 100));
    EXPECT_EQ(CL_ERR_NO_ERR, clFlushPort(sim.ref));
    // The read gave up at 100 ms and the first flush followed at that moment, 51 ms before the
    // byte is due at 151.042 ms.
    clock.now = ready;
    EXPECT_EQ(1u, Available(sim.ref));
    EXPECT_EQ(CL_ERR_NO_ERR, clFlushPort(sim.ref));
    EXPECT_EQ(0u, Available(sim.ref));
}

TEST(SimWireTiming, WriteLongerThanItsTimeOutIsCut)
{
    // A frame of 250 data bytes is 502 characters: 523 ms at 9600 baud, 44 ms at 115200.
    const struct {
        // The time-out leaves room for 500000 / 1042 = 479 whole characters at 9600 baud, while at
        // 115200 the whole frame fits.
        uint32_t code;
        int32_t expected;
        CLUINT32 sent;
    } cases[] = {{CL_BAUDRATE_9600, CL_ERR_TIMEOUT, 500000 / 1042}, {CL_BAUDRATE_115200, CL_ERR_NO_ERR, 502}};
    for (const auto& c : cases) {
        SimTestClock clock;
        UseGrabber(TimedIni(), clock);
        SimTestPort sim(0);
        ASSERT_EQ(CL_ERR_NO_ERR, clSetBaudRate(sim.ref, c.code));
        uint8_t data[250] = {};
        uint8_t frame[CL_BLOCK_BUFFER_SIZE];
        CLUINT32 size = static_cast<CLUINT32>(ClBuildBlockFrame(data, sizeof data, frame));
        // Two characters open the frame and each data byte takes two more: 2 + 2 * 250 = 502.
        ASSERT_EQ(502u, size);
        const uint64_t t0 = clock.now;
        EXPECT_EQ(c.expected, clSerialWrite(sim.ref, reinterpret_cast<CLINT8*>(frame), &size, CL_TIMEOUT_BLOCK_MS));
        EXPECT_EQ(c.sent, size) << "code " << c.code;
        // A cut write ends with its last whole character, at 479 * 1042 = 499118 us, and does not
        // wait out the rest of the 500 ms.
        EXPECT_EQ(t0 + c.sent * SimCharacterMicroseconds(c.code), clock.now);
        SimCounters counters = {};
        ASSERT_EQ(SIM_OK, SimGetCounters(0, &counters));
        // Without the two opening characters 477 are left, which make 238 bytes; the odd one is
        // half a byte and is not counted. The full frame gives 250.
        EXPECT_EQ((c.sent - 2) / 2, counters.blockBytes) << "the camera sees only what was sent";
    }
}

} // namespace
