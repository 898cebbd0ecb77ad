// The configuration file: defaults, every key, and the clear message plus defaults for a bad one.
#include "SimConfig.h"
#include "clsersim.h"

#include <gtest/gtest.h>

namespace {

// Feeds configuration text straight to the parser, without a DLL or a file on disk; the second
// argument is just the file name that messages quote. A result pairs a configuration with a
// message: an empty message means the text was accepted, otherwise the default cameras come back
// with the complaint. The defaults checked first are thus also the fallback that the bad-file
// cases expect. The tests in between pin down the syntax: keys, comments, quoting and how the
// number of ports is found.
TEST(SimConfig, DefaultsAreAClass2AndAClass1Camera)
{
    SimDeviceConfig config = SimDefaultConfig();
    ASSERT_EQ(2u, config.ports.size());
    EXPECT_EQ(3, config.ports[0].sensorType);
    EXPECT_EQ(5, config.ports[1].sensorType);
    for (const SimCameraConfig& camera : config.ports) {
        EXPECT_TRUE(camera.present);
        EXPECT_EQ(2000, camera.clockFreq10k) << "20 MHz";
        EXPECT_EQ(8, camera.clocksPerTick);
        EXPECT_EQ(10, camera.rowOverhead);
        EXPECT_EQ(100, camera.rowClocks);
    }
    EXPECT_TRUE(config.tracePath.empty());
}

TEST(SimConfig, EveryKeyIsTaken)
{
    // The keys differ from their defaults where possible to show that they were read. Port 0 has
    // no section on purpose, and [PORT2] in capitals shows that section names ignore case.
    const char* text = "# a machine with one grabber\n"
                       "[device]\n"
                       "manufacturer = Bench Grabber\n"
                       "version = 2\n"
                       "ports = 3\n"
                       "trace = trace.txt\n"
                       "state_dump = state.txt\n"
                       "[port1]\n"
                       "camera = class1\n"
                       "camera_number = 4000000000\n"
                       "sensor_type = 5\n"
                       "hardware_revision = 2\n"
                       "firmware_version = 0x0B\n"
                       "model_code = 7\n"
                       "config_code = 0x1234\n"
                       "block_length = 600\n"
                       "clock_10khz = 4000\n"
                       "row_overhead = 12\n"
                       "row_clocks = 90\n"
                       "clocks_per_tick = 16\n"
                       "class1_timing = 1, 2, 3\n"
                       "bias_gain2 = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"
                       "baud_rates = 0x07\n"
                       "port_id = Bench port B\n"
                       "busy_polls = 9\n"
                       "status_bits = 1\n"
                       "faults = no_answer, busy_forever\n"
                       "[PORT2]\n"
                       "camera = none\n";
    SimConfigResult result = SimParseConfig(text, "bench.ini");
    EXPECT_EQ("", result.message);
    const SimDeviceConfig& c = result.config;
    EXPECT_EQ("Bench Grabber", c.manufacturer);
    EXPECT_EQ(2u, c.version);
    EXPECT_EQ("trace.txt", c.tracePath);
    EXPECT_EQ("state.txt", c.stateDumpPath);
    ASSERT_EQ(3u, c.ports.size());
    EXPECT_FALSE(c.ports[0].present) << "a port without a section is empty";
    EXPECT_FALSE(c.ports[2].present);
    const SimCameraConfig& p = c.ports[1];
    EXPECT_TRUE(p.present);
    // 4000000000 is above the signed 32-bit limit of 2147483647, so the number must be parsed and
    // kept as unsigned.
    EXPECT_EQ(4000000000u, p.cameraNumber);
    EXPECT_EQ(5, p.sensorType);
    EXPECT_EQ(2, p.hardwareRevision);
    // Numbers may be written in hex: 0x0B is 11.
    EXPECT_EQ(11, p.firmwareVersion);
    EXPECT_EQ(7, p.modelCode);
    EXPECT_EQ(0x1234, p.configCode);
    EXPECT_EQ(600, p.blockLength);
    EXPECT_EQ(4000, p.clockFreq10k);
    EXPECT_EQ(12, p.rowOverhead);
    EXPECT_EQ(90, p.rowClocks);
    EXPECT_EQ(16, p.clocksPerTick);
    EXPECT_EQ(3, p.class1Timing[2]);
    // The last of the twenty values proves that the list was read to its end, in the row chosen by
    // the digit in bias_gain2. The row for bias_gain1, which the text leaves out, stays 0.
    EXPECT_EQ(20, p.bias[2][19]);
    EXPECT_EQ(0, p.bias[1][0]);
    EXPECT_EQ(7u, p.baudRates);
    EXPECT_EQ("Bench port B", p.portIdentifier);
    EXPECT_EQ(9u, p.busyPolls);
    EXPECT_EQ(1, p.statusBits);
    // Names in the comma list are combined bit by bit: 0x0004 | 0x0040 = 0x0044.
    EXPECT_EQ(SIM_FAULT_NO_ANSWER | SIM_FAULT_BUSY_FOREVER, p.faults);
}

// The example of the developer documentation, end-of-line comments and all, is taken whole.
TEST(SimConfig, DocumentedExampleIsTaken)
{
    const char* text =
        "[device]\n"
        "manufacturer = Bench Grabber   ; clGetManufacturerInfo, at most 127 characters\n"
        "version = 3                    ; Camera Link version reported\n"
        "ports = 3                      ; number of ports (0..16); default: the highest [portN] + 1\n"
        "trace = clserbit-trace.txt     ; serial traffic trace (relative: beside the configuration file)\n"
        "state_dump = clserbit-state.txt; camera state, written at every clSerialClose\n"
        "\n"
        "[port2]                        ; ports without a section are empty: every read times out\n"
        "camera = class1                ; class1, class2 or none; first key of the section\n"
        "camera_number = 4711\n"
        "sensor_type = 5                ; 5: class 1, anything else: class 2\n"
        "firmware_version = 12          ; register 3\n"
        "config_code = 0x0101\n"
        "class1_timing = 12, 34, 56\n"
        "bias_gain0 = 800,650,2200,200,800,900,1920,0,0,2800,1700,0,0,0,0,0,0,0,0,0   ; 20 millivolt values\n"
        "; bias_gain1 = ...             ; bias_gain0..3; all zero (the default) means \"use the built-in set\"\n"
        "baud_rates = 0x1F              ; mask of Camera Link baud-rate codes\n"
        "port_id = \"Bench port B; left\" ; quoted: the value keeps its ';'\n"
        "faults = none                  ; comma list, see below\n";
    SimConfigResult result = SimParseConfig(text, "clserbit.ini");
    ASSERT_EQ("", result.message);
    const SimDeviceConfig& c = result.config;
    EXPECT_EQ("Bench Grabber", c.manufacturer);
    EXPECT_EQ("clserbit-trace.txt", c.tracePath) << "the comment is no part of the file name";
    // In the text the semicolon follows this file name directly, so a comment needs no space
    // before it.
    EXPECT_EQ("clserbit-state.txt", c.stateDumpPath);
    ASSERT_EQ(3u, c.ports.size());
    EXPECT_EQ(4711u, c.ports[2].cameraNumber);
    EXPECT_EQ(12, c.ports[2].firmwareVersion);
    EXPECT_EQ(800, c.ports[2].bias[0][0]);
    // The bias_gain1 line starts with a semicolon and is a comment as a whole, so its row keeps
    // the default zeros.
    EXPECT_EQ(0, c.ports[2].bias[1][0]);
    EXPECT_EQ("Bench port B; left", c.ports[2].portIdentifier);
    // The word "none" stands for an empty fault list, giving a mask of 0.
    EXPECT_EQ(0u, c.ports[2].faults);
}

TEST(SimConfig, ValuesEndAtAComment)
{
    // Unquoted values end at the first semicolon and lose the blanks around them; quoted ones keep
    // both. An empty value, quoted or not, is taken as an empty identifier and not replaced by a
    // default name.
    struct Case {
        const char* line;   // in [port0]
        const char* portId; // the port_id taken
    } cases[] = {
        {"port_id = Bench ; comment", "Bench"},
        {"port_id = Bench;comment", "Bench"},
        {"port_id = Grabber #2", "Grabber #2"}, // '#' starts a comment only at the start of a line
        {"port_id = \"a;b\"", "a;b"},
        {"port_id = \"  spaced  \"   ; kept as quoted", "  spaced  "},
        {"port_id = \"\"", ""},
        {"port_id = ; nothing", ""},
    };
    for (const Case& c : cases) {
        // The text ends without a line break, so this also checks that the last line is parsed.
        // The section header carries a comment of its own, and as [port0] is the highest section,
        // one port results.
        SimConfigResult result =
            SimParseConfig(std::string("[port0]   ; a comment after a section\n") + c.line, "x.ini");
        EXPECT_EQ("", result.message) << c.line;
        ASSERT_EQ(1u, result.config.ports.size()) << c.line;
        EXPECT_EQ(c.portId, result.config.ports[0].portIdentifier) << c.line;
    }
}

TEST(SimConfig, PortsFollowTheHighestSectionWithoutACount)
{
    // Without a ports key the count is the highest section number plus one: [port3] gives 3 + 1 =
    // 4 ports.
    SimConfigResult result = SimParseConfig("[port3]\ncamera = class2\n", "x.ini");
    EXPECT_EQ("", result.message);
    ASSERT_EQ(4u, result.config.ports.size());
    EXPECT_TRUE(result.config.ports[3].present);
    // The section sets no port_id, so the identifier is built from the port number.
    EXPECT_EQ("Simulated port 3", result.config.ports[3].portIdentifier);
    // An explicit count of 0 is valid and gives a grabber without ports, not the two default ones.
    EXPECT_EQ(0u, SimParseConfig("[device]\nports = 0\n", "x.ini").config.ports.size());
}

TEST(SimConfig, BadFileGivesTheDefaultsAndNamesTheLine)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[device]\ncolour = red\n", "x.ini line 2: unknown key \"colour\" in [device]"},
        {"[port0]\nfirmware_version = 256\n", "x.ini line 2: firmware_version must be a number from 0 to 255"},
        {"[port0]\ncamera_number = -1\n", "x.ini line 2: camera_number must be"},
        {"[port0]\ncamera_number = 12abc\n", "x.ini line 2: camera_number must be"},
        {"[port0]\nclock_10khz = 99999999999999999999\n", "x.ini line 2: clock_10khz must be"},
        {"\n\n[port16]\n", "x.ini line 3: unknown section [port16]"},
        {"[port99]\nsensor_type = 1\n", "x.ini line 1: unknown section [port99]"}, // keys after it go nowhere
        {"[port1\nsensor_type = 1\n", "x.ini line 1: a section name must end with ]"},
        {"[port0\n", "x.ini line 1: a section name must end with ]"},
        {"sensor_type = 3\n", "x.ini line 1: a key outside any section"},
        {"[port0]\njust words\n", "x.ini line 2: expected key = value"},
        {"[port0]\nfaults = melt\n", "x.ini line 2: faults must be a comma list"},
        {"[port0]\nbias_gain0 = 1,2,3\n", "x.ini line 2: bias_gain0 must be twenty"},
        {"[port0]\nclass1_timing = 1,2\n", "x.ini line 2: class1_timing must be three"},
        {"[port0]\nsensor_type = 5\ncamera = class1\n", "x.ini line 3: camera must be the first key"},
        {"[device]\nports = 1\n[port1]\ncamera = class1\n", "x.ini: [port1] lies beyond ports = 1"},
        {"[port0]\nbaud_rates = 0\n", "x.ini line 2: baud_rates must be"},
        {"[device]\nwire_timing = yes\n", "x.ini line 2: wire_timing must be on or off"},
        {"[device]\nreply_latency_ms = 10001\n", "x.ini line 2: reply_latency_ms must be a number from 0 to 10000"},
        {"[device]\nreply_chunk_gap_ms = -1\n", "x.ini line 2: reply_chunk_gap_ms must be"},
        {"[device]\nreply_chunk_bytes = 65536\n", "x.ini line 2: reply_chunk_bytes must be"},
        {"[port0]\nwire_timing = on\n", "x.ini line 2: unknown key \"wire_timing\" in a port section"},
        {"[port0]\nport_id = \"open\n", "x.ini line 2: a quoted value must end with \""},
        {"[port0]\nport_id = \"a\" b\n", "x.ini line 2: only a ; comment may follow a quoted value"},
        {"[port0]\ncamera_number = 47 11 ; two numbers\n", "x.ini line 2: camera_number must be"},
        {"[port0]\nport_id = "
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789\n",
         "x.ini line 2: port_id must not exceed 127 characters"},
    };
    // Many cases already contain a [device] section, so the appended one also shows that a section
    // may be opened again later in the file.
    for (const Case& c : cases) {
        // The trace key follows the bad line: it is still taken from a bad file.
        SimConfigResult result = SimParseConfig(std::string(c.text) + "[device]\ntrace = t.txt\n", "x.ini");
        std::string expected = c.expected;
        // A match at position 0 means the message begins with the first complaint; for [port99],
        // the key on the next line must not push a second error in front of it.
        EXPECT_EQ(0u, result.message.find(expected)) << "text: " << c.text << "\nmessage: " << result.message;
        EXPECT_NE(std::string::npos, result.message.find("the default cameras are simulated"));
        // Even the cases that set ports = 1 or name a single port must come back with both default
        // ports, so nothing of the bad file's port list survives.
        EXPECT_EQ(2u, result.config.ports.size()) << c.text;
        EXPECT_EQ(3, result.config.ports[0].sensorType);
        EXPECT_EQ("t.txt", result.config.tracePath) << "the trace still receives the message";
        EXPECT_FALSE(result.config.timing.enabled) << "a bad file never times the line";
    }
}

} // namespace
