// The trace of the serial traffic, the state dump, and a configuration file that cannot be used.
#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "SimTestSupport.h"
#include "TextFile.h"
#include "clsersim.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// TempDir ends in a path separator, so the name is simply appended.
std::string TempPath(const char* name)
{
    return testing::TempDir() + name;
}

// Returns void because ASSERT_NE needs that; a failed open ends this function, not the calling
// test. The binary mode keeps line ends as given.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

TEST(SimTrace, ShowsRawCharactersAndDecodedFrames)
{
    std::string trace = TempPath("simtrace.txt");
    // The trace is appended to, so lines left by an earlier run could satisfy the searches below.
    std::remove(trace.c_str());
    UseGrabber("[device]\nports = 2\ntrace = " + trace + "\n[port0]\ncamera = class2\n");
    {
        // The inner scope closes the port before the trace is read, or the clSerialClose line
        // would be missing.
        SimTestPort sim(0);
        uint8_t value;
        sim.port.WriteRegister(sim.ref, REG_COMMAND, 9);
        sim.port.ReadRegister(sim.ref, REG_VERSION, &value);
        const uint8_t word[4] = {0, 2, 0, 0};
        sim.port.WriteData(sim.ref, word, 4);
    }
    std::string text = ReadFileText(trace);
    // Each character carries four bits, shifted left by one with bit 0 set, and the low half goes
    // first. Register 116 is 0x74: 4 gives 09, and 7 gives 0F, which with the tag A0 makes AF. The
    // value 9 gives 13 and then 21, whose tag is 20.
    const char* expected[] = {
        "port 0: camera 200001, sensor type 3",
        "port 1: empty",
        "clSerialInit(0): open",
        "port 0 >: 09 AF 13 21",
        "port 0: write register 116 = 9 (0x09)",
        "port 0: command 9 after 0 streamed bytes",
        "port 0 >: 07 61",
        "port 0: read register 3 -> 0x14",
        "port 0 <: 14",
        "port 0 >: 01 BF 01 21 05 21 01 21 01 21",
        "port 0: block frame",
        "clSerialClose: port 0",
    };
    // Each fragment is searched for from the start of the text, so their order is not checked.
    for (const char* line : expected)
        EXPECT_NE(std::string::npos, text.find(line)) << "missing: " << line << "\ntrace:\n" << text;
}

// Each load of the DLL appends to the trace (a discovery and the open that follows it land in
// one file); a camera that does not answer is traced as sending nothing.
TEST(SimTrace, AppendsAcrossLoadsAndTracesWhatReachesTheLine)
{
    std::string trace = TempPath("simtrace-append.txt");
    std::remove(trace.c_str());
    struct Load {
        const char* faults;
        const char* expected; // what the trace says of the answer to command 7
        // Text that must not appear, or null where there is nothing to rule out.
        const char* absent;
    } loads[] = {
        {"none", "port 0 <: F8 01 56 49 4E 46", "dropped"},
        {"no_answer", "port 0: sends nothing: the answer of 512 bytes is dropped (fault no_answer)", nullptr},
        {"short_answer", "port 0: sends 256 of the answer's 512 bytes (fault short_answer)", nullptr},
    };
    size_t loaded = 0;
    for (const Load& load : loads) {
        UseGrabber("[device]\ntrace = " + trace + "\n[port0]\ncamera = class2\nfaults = " + load.faults + "\n");
        ++loaded;
        // Measured after the grabber is made, so the part examined below holds the traffic of this
        // load's port and no line of an earlier load.
        size_t before = ReadFileText(trace).size();
        {
            SimTestPort sim(0);
            uint8_t block[512];
            // The status is ignored because two of the three loads make this read time out; the
            // trace is what counts here.
            sim.port.ReadInfoBlock(sim.ref, block);
        }
        std::string added = ReadFileText(trace).substr(before);
        // Expected under each fault: the camera forms its whole answer, and the fault then decides
        // how much of it is sent.
        EXPECT_NE(std::string::npos, added.find("port 0: answers with 512 bytes of its information block")) << added;
        EXPECT_NE(std::string::npos, added.find(load.expected)) << load.faults << "\n" << added;
        if (load.absent != nullptr) {
            EXPECT_EQ(std::string::npos, added.find(load.absent)) << load.faults << "\n" << added;
        }
    }
    std::string text = ReadFileText(trace);
    size_t headers = 0;
    // Searching on from one past the last hit keeps the loop from finding the same header again.
    for (size_t at = text.find("--- loaded"); at != std::string::npos; at = text.find("--- loaded", at + 1))
        ++headers;
    EXPECT_EQ(loaded, headers) << text;
}

TEST(SimStateDump, WrittenAtCloseAndOnRequest)
{
    std::string dump = TempPath("simstate.txt");
    std::remove(dump.c_str());
    UseGrabber("[device]\nstate_dump = " + dump + "\n[port0]\ncamera = class2\n");
    {
        // Closing the port at the end of this scope is what writes the dump read below.
        SimTestPort sim(0);
        sim.port.WriteRegister(sim.ref, REG_ROW_LIST_START, 1);
        sim.port.WriteRegister(sim.ref, REG_ROW_LIST_LOW, 5);
        // The row number is put together from two halves: 5 + 1 * 256 = 261, as the dump shows it.
        sim.port.WriteRegister(sim.ref, REG_ROW_LIST_HIGH, 1);
    }
    std::string text = ReadFileText(dump);
    EXPECT_NE(std::string::npos, text.find("[port 0] camera")) << text;
    EXPECT_NE(std::string::npos, text.find("row list (1 rows): 261")) << text;
    EXPECT_NE(std::string::npos, text.find("  000: F8 01 56 49 4E 46 00")) << text;
    EXPECT_NE(std::string::npos, text.find("bias DAC words")) << text;

    std::string requested = TempPath("simstate2.txt");
    EXPECT_EQ(SIM_OK, SimWriteStateDump(requested.c_str()));
    // The port is closed and nothing has changed the grabber since, so both dumps must match to
    // the byte.
    EXPECT_EQ(text, ReadFileText(requested));
    EXPECT_EQ(SIM_ERROR_FILE, SimWriteStateDump((TempPath("no-such-folder/") + "x.txt").c_str()));
}

TEST(SimConfigFile, BadFileFallsBackAndSaysWhyInTheTrace)
{
    std::string ini = TempPath("simbad.ini");
    std::string trace = TempPath("simbad-trace.txt");
    // The fourth line is the bad one: its value is not a number. The trace key before it is still
    // honoured.
    WriteFile(ini, "[device]\ntrace = simbad-trace.txt\n[port0]\nfirmware_version = lots\n");
    SimReplaceGrabber(SimLoadGrabber(ini));
    uint32_t ports = 0;
    ASSERT_EQ(SIM_OK, SimGetPortCount(&ports));
    EXPECT_EQ(2u, ports);
    char message[512];
    ASSERT_EQ(SIM_OK, SimGetConfigurationMessage(message, sizeof message));
    std::string expected = ini + " line 4: firmware_version must be a number from 0 to 255";
    // Position 0 means the message starts with this text; more may follow it.
    EXPECT_EQ(0u, std::string(message).find(expected)) << message;
    EXPECT_NE(std::string::npos, ReadFileText(trace).find("configuration: " + expected)) << "relative trace path";
    char shortText[8];
    ASSERT_EQ(SIM_OK, SimGetConfigurationMessage(shortText, sizeof shortText));
    // A short buffer is no error: the message is cut to 7 characters and the terminator.
    EXPECT_EQ(7u, std::string(shortText).size());
}

TEST(SimConfigFile, MissingFileGivesTheDefaultsQuietly)
{
    SimReplaceGrabber(SimLoadGrabber(TempPath("does-not-exist.ini")));
    // Starts non-empty, so the empty text found below must have been written by the call.
    char message[64] = "x";
    ASSERT_EQ(SIM_OK, SimGetConfigurationMessage(message, sizeof message));
    EXPECT_STREQ("", message);
    uint32_t ports = 0;
    SimGetPortCount(&ports);
    EXPECT_EQ(2u, ports);
}

} // namespace
