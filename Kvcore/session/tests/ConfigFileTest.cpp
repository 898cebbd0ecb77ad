// The configuration file: the exact text written, and the line-by-line reading rules.
#include "KvConfigFile.h"
#include "OsPlatform.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One value per stored setting, in the order in which the file is written. Settings not given in
// the list are 0.
struct Settings {
    uint32_t v[KV_STORED_COUNT];

    Settings(std::initializer_list<uint32_t> values) : v{}
    {
        int i = 0;
        for (uint32_t value : values)
            v[i++] = value;
    }

    // The file functions see the values through field pointers, as the session's fields.
    struct Fields {
        // The pointers lead into the Settings object itself, so a read through them changes it
        // directly. The tests build Fields as a temporary inside the call, which lives until that
        // call has returned.
        KvStoredFields f;
        explicit Fields(Settings& s)
        {
            for (int i = 0; i < KV_STORED_COUNT; ++i)
                f[i] = &s.v[i];
        }
    };
};

// Class-2 defaults after an open: Exposure, Period, Gain, RecordMode, SyncInCfg, ExpMode,
// PixGain, ROIMode, ROI-Y0, ROI-Y1, TriggerInCfg, PostTriggerFrame.
Settings Class2Defaults()
{
    return Settings{5000, 10000, 0, 1, 0, 0, 0, 0, 0, 1727, 0, 0};
}

// Gives each test an empty folder and one fixed file name in it. The file does not exist until a
// test writes it, which the missing-file test relies on.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvconfigXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        directory_ = pattern;
        path_ = directory_ + "/0000123456.xml";
    }
    void TearDown() override
    {
        // The file goes first, because rmdir refuses a folder that is not empty.
        std::remove(path_.c_str());
        rmdir(directory_.c_str());
    }

    void WriteText(const std::string& text)
    {
        // Binary mode matters here: the reading rules cover both LF and CR LF, and the bytes must
        // reach the disk as given.
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    std::string directory_;
    std::string path_;
};

TEST_F(ConfigFileTest, WritesTheFourteenLines)
{
    Settings s = Class2Defaults();
    ASSERT_EQ(1, KvWriteConfigurationFile(path_.c_str(), Settings::Fields(s).f));
    // CR LF on every system: the file moves between Windows and Linux unchanged.
    EXPECT_EQ("<Torvik-Configuration>\r\n"
              "  <Exposure>5000</Exposure>\r\n"
              "  <Period>10000</Period>\r\n"
              "  <Gain>0</Gain>\r\n"
              "  <RecordMode>1</RecordMode>\r\n"
              "  <SyncInCfg>0</SyncInCfg>\r\n"
              "  <ExpMode>0</ExpMode>\r\n"
              "  <PixGain>0</PixGain>\r\n"
              "  <ROIMode>0</ROIMode>\r\n"
              "  <ROI-Y0>0</ROI-Y0>\r\n"
              "  <ROI-Y1>1727</ROI-Y1>\r\n"
              "  <TriggerInCfg>0</TriggerInCfg>\r\n"
              "  <PostTriggerFrame>0</PostTriggerFrame>\r\n"
              "</Torvik-Configuration>\r\n",
              ReadFileText(path_));
}

// Values are written as signed numbers, so 0x80000000 appears as -2147483648 and 0xFFFFFFFF as -1.
// The other ten values all differ, so two settings swapped in writing or reading would show up
// too.
TEST_F(ConfigFileTest, ValuesOf2To31AndAboveRoundTripThroughNegativeText)
{
    Settings s{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x80000000u, 0xFFFFFFFFu};
    ASSERT_EQ(1, KvWriteConfigurationFile(path_.c_str(), Settings::Fields(s).f));
    EXPECT_NE(std::string::npos, ReadFileText(path_).find("  <PostTriggerFrame>-1</PostTriggerFrame>\r\n"));
    EXPECT_NE(std::string::npos, ReadFileText(path_).find("  <TriggerInCfg>-2147483648</TriggerInCfg>\r\n"));
    // Starting from the defaults means that a setting the reader skips keeps a wrong value and
    // fails the comparison.
    Settings back = Class2Defaults();
    ASSERT_EQ(1, KvReadConfigurationFile(path_.c_str(), Settings::Fields(back).f));
    for (int i = 0; i < KV_STORED_COUNT; ++i)
        EXPECT_EQ(s.v[i], back.v[i]) << "setting " << i;
}

TEST_F(ConfigFileTest, ReadingRules)
{
    const std::string root = "<Torvik-Configuration>\n";
    const std::string end = "</Torvik-Configuration>\n";
    // The Exposure element is 22 characters long; 489 filler characters bring it to 511, so the
    // Gain element begins exactly where the next piece is read. Were the line read whole, Exposure
    // would claim it and Gain would stay 0.
    const std::string longLine = "<Exposure>7</Exposure>" + std::string(511 - 22, 'x') + "<Gain>2</Gain>\n";
    // The result is 0 when the root tag is not on the first line, and 1 once it is found, even if
    // no setting follows. The number read is the one after the first '>' of the line, whichever
    // element matched: a line with Period 100 and then Exposure 50 stores 100 as Exposure. Numbers
    // keep their low 32 bits, so 4294967297 = 2^32 + 1 becomes 1, while a sign followed by a blank
    // reads as 0.
    struct Case {
        const char* what;
        std::string text;
        int result;
        Settings expected;
    } cases[] = {
        {"declaration first: ignored", "<?xml version=\"1.0\"?>\n" + root + "<Gain>3</Gain>\n" + end, 0,
         Class2Defaults()},
        {"empty file", "", 0, Class2Defaults()},
        {"any order, later wins, missing stays",
         root + "<PixGain>2</PixGain>\n<Gain>1</Gain>\n<Period>20000</Period>\n<Gain>2</Gain>\n" + end, 1,
         Settings{5000, 20000, 2, 1, 0, 0, 2, 0, 0, 1727, 0, 0}},
        {"root on the first line among other text", "junk <Torvik-Configuration> junk\n<ExpMode>1</ExpMode>\n", 1,
         Settings{5000, 10000, 0, 1, 0, 1, 0, 0, 0, 1727, 0, 0}},
        {"end tag stops", root + "<Gain>1</Gain>\n" + end + "<Gain>3</Gain>\n", 1,
         Settings{5000, 10000, 1, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
        {"no end tag: to the end", root + "<Gain>1</Gain>\n<ROI-Y1>99</ROI-Y1>", 1,
         Settings{5000, 10000, 1, 1, 0, 0, 0, 0, 0, 99, 0, 0}},
        {"blanks around the value", root + "  <Gain> 3 </Gain>\n", 1,
         Settings{5000, 10000, 3, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
        {"a letter stores 0", root + "<Period>x</Period>\n", 1, Settings{5000, 0, 0, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
        {"unknown tag changes nothing", root + "<Speed>9</Speed>\nno tag at all 5\n", 1, Class2Defaults()},
        {"value after the first '>', Exposure searched before Period",
         root + "<Period>100</Period><Exposure>50</Exposure>\n", 1,
         Settings{100, 10000, 0, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
        {"ROIMode searched before ROI-Y0", root + "<ROI-Y0>4</ROI-Y0><ROIMode>1</ROIMode>\n", 1,
         Settings{5000, 10000, 0, 1, 0, 0, 0, 4, 0, 1727, 0, 0}},
        {"a line of more than 511 characters is several lines", root + longLine, 1,
         Settings{7, 10000, 2, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
        {"sign, and numbers beyond 32 bits wrap",
         root + "<SyncInCfg>+4</SyncInCfg>\n<ROI-Y0>4294967297</ROI-Y0>\n<RecordMode>-2147483648</RecordMode>\n"
                "<PostTriggerFrame>- 3</PostTriggerFrame>\n",
         1, Settings{5000, 10000, 0, 0x80000000u, 4, 0, 0, 0, 1, 1727, 0, 0}},
        {"no '>' in the line stores 0", root + "<Exposure\n<TriggerInCfg\n", 1, Class2Defaults()},
        {"CR LF line ends", "<Torvik-Configuration>\r\n  <Gain>2</Gain>\r\n</Torvik-Configuration>\r\n", 1,
         Settings{5000, 10000, 2, 1, 0, 0, 0, 0, 0, 1727, 0, 0}},
    };
    for (Case& c : cases) {
        WriteText(c.text);
        // Each case starts from fresh defaults and compares all settings, so a line that changes
        // one setting too many also fails.
        Settings s = Class2Defaults();
        EXPECT_EQ(c.result, KvReadConfigurationFile(path_.c_str(), Settings::Fields(s).f)) << c.what;
        for (int i = 0; i < KV_STORED_COUNT; ++i)
            EXPECT_EQ(c.expected.v[i], s.v[i]) << c.what << ": setting " << i;
    }
}

// A line holding two elements gives its value to the element searched first. Every neighbouring
// pair of the documented search order, written later element first, pins the whole order.
TEST_F(ConfigFileTest, TwoElementsOnALineGoToTheOneSearchedFirst)
{
    // The setting is the index into the stored values, the tag is the text on the line. Both are
    // needed because the search order is not the storage order: the three ROI elements are
    // searched before ExpMode and PixGain but stored after them.
    struct Element {
        KvStoredSetting setting;
        const char* tag;
    };
    const Element documentedOrder[KV_STORED_COUNT] = {
        {KV_STORED_EXPOSURE, "Exposure"},
        {KV_STORED_PERIOD, "Period"},
        {KV_STORED_GAIN, "Gain"},
        {KV_STORED_RECORD_MODE, "RecordMode"},
        {KV_STORED_SYNC_IN_CFG, "SyncInCfg"},
        {KV_STORED_ROI_MODE, "ROIMode"},
        {KV_STORED_ROI_Y0, "ROI-Y0"},
        {KV_STORED_ROI_Y1, "ROI-Y1"},
        {KV_STORED_EXP_MODE, "ExpMode"},
        {KV_STORED_PIX_GAIN, "PixGain"},
        {KV_STORED_TRIGGER_IN_CFG, "TriggerInCfg"},
        {KV_STORED_POST_TRIGGER_FRAME, "PostTriggerFrame"},
    };
    // Twelve elements give 11 neighbouring pairs, so the loop stops one short of the end.
    for (int i = 0; i + 1 < KV_STORED_COUNT; ++i) {
        const Element& first = documentedOrder[i];
        const Element& later = documentedOrder[i + 1];
        // For the first pair the line is Period 7 followed by Exposure 9. Exposure is searched
        // first and takes the number after the first '>', so it becomes 7 and Period keeps 10000.
        std::string line =
            std::string("<") + later.tag + ">7</" + later.tag + "><" + first.tag + ">9</" + first.tag + ">";
        WriteText("<Torvik-Configuration>\n" + line + "\n</Torvik-Configuration>\n");
        Settings s = Class2Defaults();
        const Settings defaults = Class2Defaults();
        ASSERT_EQ(1, KvReadConfigurationFile(path_.c_str(), Settings::Fields(s).f)) << line;
        // 7 is not among the defaults, so an unread line cannot pass.
        EXPECT_EQ(7u, s.v[first.setting]) << line << ": " << first.tag << " is searched before " << later.tag;
        EXPECT_EQ(defaults.v[later.setting], s.v[later.setting]) << line;
    }
}

// Both directions report 0 instead of creating anything: reading needs an existing file, and
// writing does not create the missing folder.
TEST_F(ConfigFileTest, MissingFileIsNotRead)
{
    Settings s = Class2Defaults();
    EXPECT_EQ(0, KvReadConfigurationFile(path_.c_str(), Settings::Fields(s).f));
    EXPECT_EQ(0, KvWriteConfigurationFile((directory_ + "/missing/x.xml").c_str(), Settings::Fields(s).f));
}

// The number is padded to ten digits, which is also the length of the largest 32-bit number, so a
// file name is 14 characters for any camera.
TEST(KvConfigPath, TenDigitNamesAndPathsThatDoNotFit)
{
    char path[KV_CONFIG_PATH_SIZE];
    const std::string separator(1, kOsPathSeparator);
    ASSERT_TRUE(KvBuildConfigurationPath("/etc/kvcore", 123456, path));
    EXPECT_EQ("/etc/kvcore" + separator + "0000123456.xml", path);
    // A bare drive gets a separator like any other folder.
    ASSERT_TRUE(KvBuildConfigurationPath("C:", 4294967295u, path));
    EXPECT_EQ("C:" + separator + "4294967295.xml", path);

    // 244 characters + separator + 14 = 259: fits with its terminator; one more does not.
    const std::string fits(244, 'd');
    EXPECT_TRUE(KvBuildConfigurationPath(fits.c_str(), 1, path));
    EXPECT_EQ(259u, std::string(path).size());
    // On failure the buffer holds an empty string, so the path built just before cannot be used by
    // mistake.
    EXPECT_FALSE(KvBuildConfigurationPath((fits + "d").c_str(), 1, path));
    EXPECT_STREQ("", path);
    EXPECT_FALSE(KvBuildConfigurationPath(nullptr, 1, path));
}

} // namespace
