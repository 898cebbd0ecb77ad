// The simulated camera driven by the driver's own port operations, checked on the camera's side
// through the inspection functions.
#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "SimInfoBlock.h"
#include "SimTestSupport.h"
#include "clsersim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Drives the simulated camera with the driver's port calls and then compares what the camera
// recorded. A test first sets up the grabber with UseGrabber, with or without configuration text,
// then opens a port through SimTestPort and passes its reference to the calls. Order matters on
// the line: data words are streamed first, and the write to the command register then consumes
// them. Counters and logs run from the last reset, so the exact totals include the writes that a
// driver call makes by itself. The callback here serves the block load, which wants a message
// pump, and simply returns Continue.
OsPumpResult NoMessages()
{
    return OsPumpResult::Continue;
}

TEST(SimCamera, DefaultCamerasAnswerWithTheirInformationBlocks)
{
    UseGrabber();
    struct Expect {
        uint32_t port;
        uint32_t cameraNumber;
        uint16_t sensorType;
        uint8_t firmware;
    } expects[] = {{0, 200001, 3, 20}, {1, 100001, 5, 8}};
    for (const Expect& e : expects) {
        SimTestPort sim(e.port);
        ASSERT_EQ(0, sim.initStatus);
        uint8_t block[CL_INFO_BLOCK_SIZE];
        // The filler makes bytes that the read leaves untouched differ from zero, so they cannot
        // pass for received data.
        std::memset(block, 0xEE, sizeof block);
        ASSERT_EQ(0, sim.port.ReadInfoBlock(sim.ref, block));
        EXPECT_TRUE(ClHasInfoSignature(block));
        EXPECT_EQ(e.cameraNumber, ClGetLe32(block + INFO_CAMERA_NUMBER));
        EXPECT_EQ(e.sensorType, ClGetLe16(block + INFO_SENSOR_TYPE));
        EXPECT_EQ(2000, ClGetLe16(block + INFO_CLOCK_10KHZ));
        EXPECT_EQ(8, ClGetLe16(block + INFO_CLOCKS_PER_TICK));
        uint8_t version = 0;
        EXPECT_EQ(0, sim.port.ReadRegister(sim.ref, REG_VERSION, &version));
        EXPECT_EQ(e.firmware, version);
    }
}

TEST(SimCamera, EmptyPortTimesOut)
{
    // One port without a section: opening it succeeds, reads time out, and the inspection call
    // answers SIM_ERROR_NO_CAMERA rather than SIM_ERROR_PORT, because the port itself exists.
    UseGrabber("[device]\nports = 1\n");
    SimTestPort sim(0);
    ASSERT_EQ(0, sim.initStatus);
    uint8_t value;
    EXPECT_EQ(CL_ERR_TIMEOUT, sim.port.ReadRegister(sim.ref, 3, &value));
    uint8_t block[CL_INFO_BLOCK_SIZE];
    EXPECT_EQ(CL_ERR_TIMEOUT, sim.port.ReadInfoBlock(sim.ref, block));
    EXPECT_EQ(SIM_ERROR_NO_CAMERA, SimReadRegister(0, 3, &value));
}

TEST(SimCamera, RegisterWritesAreKeptAndLoggedInOrder)
{
    UseGrabber();
    SimTestPort sim(0);
    const SimRegisterWrite sent[] = {{12, 1}, {13, 2}, {16, 0xFF}, {17, 6}, {3, 99}, {1, 0x10}};
    for (const SimRegisterWrite& w : sent)
        ASSERT_EQ(0, sim.port.WriteRegister(sim.ref, w.reg, w.value));
    SimRegisterWrite log[8];
    uint32_t copied = 0, total = 0;
    ASSERT_EQ(SIM_OK, SimGetRegisterWrites(0, 0, log, 8, &copied, &total));
    ASSERT_EQ(6u, total);
    for (uint32_t i = 0; i < total; ++i) {
        EXPECT_EQ(sent[i].reg, log[i].reg) << i;
        EXPECT_EQ(sent[i].value, log[i].value) << i;
    }
    // Starting at entry 4 of 6 leaves entries 4 and 5, so two are copied although there is room
    // for eight. The first is the write to register 3, which is logged even though the version
    // register keeps its value.
    ASSERT_EQ(SIM_OK, SimGetRegisterWrites(0, 4, log, 8, &copied, &total));
    EXPECT_EQ(2u, copied);
    EXPECT_EQ(3, log[0].reg);
    uint8_t value;
    SimReadRegister(0, 16, &value);
    EXPECT_EQ(0xFF, value);
    SimReadRegister(0, REG_VERSION, &value);
    EXPECT_EQ(20, value) << "the firmware version does not change by a write";
}

TEST(SimCamera, RowListOfRegisters104To106)
{
    UseGrabber();
    SimTestPort sim(0);
    sim.port.WriteRegister(sim.ref, REG_ROW_LIST_START, 1);
    // A row number goes out as low byte, then high byte, and the high byte is sent even when it is
    // 0. Row 300 (0x012C) becomes 44 and 1, row 1727 (0x06BF) becomes 191 and 6.
    for (uint16_t row : {uint16_t(0), uint16_t(7), uint16_t(300), uint16_t(1727)}) {
        sim.port.WriteRegister(sim.ref, REG_ROW_LIST_LOW, static_cast<uint8_t>(row));
        sim.port.WriteRegister(sim.ref, REG_ROW_LIST_HIGH, static_cast<uint8_t>(row >> 8));
    }
    uint16_t rows[8];
    uint32_t count = 0;
    ASSERT_EQ(SIM_OK, SimGetRowList(0, rows, 8, &count));
    ASSERT_EQ(4u, count);
    EXPECT_EQ(300, rows[2]);
    EXPECT_EQ(1727, rows[3]);
    // With room for three of four rows the call fails, yet count still receives 4, so a caller can
    // learn the size it needs.
    EXPECT_EQ(SIM_ERROR_SMALL, SimGetRowList(0, rows, 3, &count));
    EXPECT_EQ(4u, count);
    sim.port.WriteRegister(sim.ref, REG_ROW_LIST_START, 1);
    ASSERT_EQ(SIM_OK, SimGetRowList(0, rows, 8, &count));
    EXPECT_EQ(0u, count) << "register 104 := 1 starts a new list";
}

TEST(SimCamera, BlockLoadIsTakenWhileBusyForTheConfiguredPolls)
{
    UseGrabber("[port0]\ncamera = class2\nbusy_polls = 5\n");
    SimTestPort sim(0);
    // The length is deliberately uneven: of 1027 bytes, the camera receives the first 1024, and
    // the last three are dropped.
    std::vector<uint8_t> data(1027);
    // The factor 31 is odd, so the byte pattern repeats only after 256 bytes and a dropped or
    // swapped neighbour shows in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 1);
    ASSERT_EQ(0, sim.port.WriteBlockAndWait(sim.ref, data.data(), 1027, NoMessages));

    uint8_t block[2048];
    uint32_t count = 0;
    ASSERT_EQ(SIM_OK, SimGetLastBlock(0, block, sizeof block, &count));
    ASSERT_EQ(1024u, count);
    EXPECT_EQ(0, std::memcmp(block, data.data(), 1024));
    SimCommand commands[4];
    uint32_t copied = 0, total = 0;
    ASSERT_EQ(SIM_OK, SimGetCommands(0, commands, 4, &copied, &total));
    ASSERT_EQ(1u, total);
    EXPECT_EQ(CMD_LOAD_BLOCK, commands[0].code);
    EXPECT_EQ(1, commands[0].uploadFlag);
    // The stream is a 4-byte length word followed by the data: 4 + 1024 = 1028, and the first word
    // holds 1024.
    EXPECT_EQ(1028u, commands[0].streamedBytes);
    EXPECT_EQ(1024u, commands[0].word0);
    SimCounters counters;
    SimGetCounters(0, &counters);
    EXPECT_EQ(6u, counters.statusPolls) << "five busy polls, then ready";
    EXPECT_EQ(2u, counters.blockFrames);
}

TEST(SimCamera, EepromIsProgrammedAndReadBack)
{
    UseGrabber();
    SimTestPort sim(1);
    uint8_t image[512] = {};
    // Bytes 0 and 1 are the length word, here 10; the signature starts at byte 2, and byte 8 is
    // the low byte of the camera number.
    image[0] = 10;
    std::memcpy(image + 2, "vinf", 5);
    image[8] = 0x42;
    // Command 6 works on what was streamed before it: the word 0, the word 512 (the size of the
    // image) and then the image. The upload flag and the command must therefore come after the
    // data.
    uint8_t word[4];
    ClPutLe32(0, word);
    sim.port.WriteData(sim.ref, word, 4);
    ClPutLe32(512, word);
    sim.port.WriteData(sim.ref, word, 4);
    ASSERT_EQ(0, sim.port.WriteData(sim.ref, image, 512));
    sim.port.WriteRegister(sim.ref, REG_UPLOAD_FLAG, 1);
    sim.port.WriteRegister(sim.ref, REG_COMMAND, CMD_WRITE_EEPROM);
    // Starting as busy makes the loop read the register at least once, and the limit of 100 polls
    // ends the test if the busy bit never clears.
    uint8_t status = STATUS_BUSY;
    int polls = 0;
    while ((status & STATUS_BUSY) != 0 && polls < 100) {
        ASSERT_EQ(0, sim.port.ReadRegister(sim.ref, REG_STATUS, &status));
        ++polls;
    }
    EXPECT_EQ(4, polls) << "three busy polls by default";

    uint8_t eeprom[512];
    ASSERT_EQ(SIM_OK, SimGetEeprom(1, eeprom));
    EXPECT_EQ(0, std::memcmp(image, eeprom, 512));
    uint8_t block[CL_INFO_BLOCK_SIZE];
    // The filler marks where the copy stops: a length of 10 covers bytes 0 to 9, so byte 8 is new
    // and byte 10 stays 0xEE.
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(0, sim.port.ReadInfoBlock(sim.ref, block));
    EXPECT_EQ(0x42, block[8]);
    EXPECT_EQ(0xEE, block[10]) << "the new length word 10 limits the copy";
}

TEST(SimCamera, CommandsWithoutTheirWordsChangeNothing)
{
    UseGrabber();
    SimTestPort sim(0);
    uint8_t before[512], after[512];
    SimGetEeprom(0, before);
    for (uint8_t code : {CMD_WRITE_EEPROM, CMD_LOAD_BLOCK, CMD_READ_INFO, CMD_SENSOR_SETUP_WORD})
        EXPECT_EQ(0, sim.port.WriteRegister(sim.ref, REG_COMMAND, code));
    SimGetEeprom(0, after);
    EXPECT_EQ(0, std::memcmp(before, after, 512));
    // The outputs start at 1 so that a 0 afterwards proves the call wrote it. A null buffer is
    // accepted here because its capacity is 0 and there is nothing to copy.
    uint32_t count = 1, word = 1;
    EXPECT_EQ(SIM_OK, SimGetLastBlock(0, nullptr, 0, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(SIM_OK, SimGetSetupWord(0, &word));
    EXPECT_EQ(0u, word);
    CLUINT32 avail = 1;
    EXPECT_EQ(0, sim.port.clGetNumBytesAvail(sim.ref, &avail));
    EXPECT_EQ(0u, avail) << "command 7 without its words sends nothing";
}

TEST(SimCamera, SensorSetUpWordAndBiasDacWords)
{
    UseGrabber();
    SimTestPort sim(0);
    uint8_t word[4];
    ClPutLe32(802, word);
    sim.port.WriteData(sim.ref, word, 4);
    sim.port.WriteRegister(sim.ref, REG_COMMAND, CMD_SENSOR_SETUP_WORD);
    uint32_t setup = 0;
    ASSERT_EQ(SIM_OK, SimGetSetupWord(0, &setup));
    EXPECT_EQ(802u, setup);

    // The low half 0x2324 carries channel address 2, hence index 1, and the code for row 1: 0x324
    // / 4 = 201. The high half 0x2D90 gives row 9: 0xD90 / 4 = 868.
    const uint32_t value = 0x2D902324;
    sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, 0);
    sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, 4);
    // Bits go out highest first. Value 4 stays set for the whole transfer, bit 0 carries the data,
    // and value 2 is raised and dropped once per bit as the clock. That makes 2 + 32 * 3 + 2 = 100
    // writes; any other number of bits would count as a DAC error.
    for (int bit = 31; bit >= 0; --bit) {
        uint8_t d = static_cast<uint8_t>((value >> bit) & 1);
        sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, static_cast<uint8_t>(4 + d));
        sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, static_cast<uint8_t>(6 + d));
        sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, static_cast<uint8_t>(4 + d));
    }
    sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, 4);
    sim.port.WriteRegister(sim.ref, REG_DAC_SERIAL, 0);
    uint32_t words[8];
    uint16_t codes[16];
    ASSERT_EQ(SIM_OK, SimGetDacWords(0, words));
    ASSERT_EQ(SIM_OK, SimGetDacCodes(0, codes));
    EXPECT_EQ(value, words[1]);
    EXPECT_EQ(201, codes[1]);
    EXPECT_EQ(868, codes[9]);
    SimCounters counters;
    SimGetCounters(0, &counters);
    EXPECT_EQ(1u, counters.dacTransfers);
    EXPECT_EQ(100u + 1, counters.registerWrites) << "the command and 100 DAC writes";
}

TEST(SimCamera, StatusBitsAndResetToTheConfiguredState)
{
    UseGrabber();
    SimTestPort sim(0);
    ASSERT_EQ(SIM_OK, SimSetStatusBits(0, 1));
    uint8_t status = 0;
    sim.port.ReadRegister(sim.ref, REG_STATUS, &status);
    EXPECT_EQ(1, status);
    sim.port.WriteRegister(sim.ref, 40, 7);
    ASSERT_EQ(SIM_OK, SimReset(0));
    uint8_t value = 1;
    SimReadRegister(0, 40, &value);
    EXPECT_EQ(0, value);
    uint32_t copied, total;
    // A null buffer with capacity 0 asks for the total alone.
    SimGetRegisterWrites(0, 0, nullptr, 0, &copied, &total);
    EXPECT_EQ(0u, total);
    // The reference opened before the reset is still used here, as a reset leaves it open; the
    // status bit set at run time has gone back to the configured 0.
    sim.port.ReadRegister(sim.ref, REG_STATUS, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(SIM_OK, SimReset(SIM_ALL_PORTS));
    // The default grabber has ports 0 and 1, so 2 is the first number out of range. Below, 0x80 is
    // refused because bit 7 is the busy bit, not a settable status bit.
    EXPECT_EQ(SIM_ERROR_PORT, SimReset(2));
    EXPECT_EQ(SIM_ERROR_ARGUMENT, SimSetStatusBits(0, 0x80));
}

} // namespace
