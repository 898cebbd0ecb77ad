// The correction of a server request read from its JSON members: what the command line's options
// take is taken, every type error and range error refused with the reason, as a table of cases.
#include "KvToolCorrectionOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Window {
    uint32_t left, top, width, height;
};

TEST(CorrectionJson, MembersIntoTheCorrection)
{
    struct JsonCase {
        const char* body;
        int32_t variant;
        const char* why; // "" when taken
        Window window;
        uint32_t flags;
    };
    const uint32_t og = KV_CORRECT_OFFSET | KV_CORRECT_GAIN;
    const JsonCase cases[] = {
        {R"({})", 2, "", {0, 0, 2320, 1728}, og},
        {R"({})", 1, "", {0, 0, 1280, 1024}, og},
        {R"({"window": "0,0,64,16"})", 2, "", {0, 0, 64, 16}, og},
        {R"({"window": [8, 4, 64, 16]})", 3, "", {8, 4, 64, 16}, og},
        {R"({"window": [0, 0, 64]})", 2, "window is", {}, 0},
        {R"({"window": [0, 0, 64, 16, 1]})", 2, "window is", {}, 0},
        {R"({"window": [0, 0, 64, -1]})", 2, "window is", {}, 0},
        {R"({"window": [0, 0, 64, 4294967296]})", 2, "window is", {}, 0},
        {R"({"window": [0, 0, 64, "16"]})", 2, "window is", {}, 0},
        {R"({"window": "0,0,64"})", 2, "window is", {}, 0},
        {R"({"window": 64})", 2, "window is", {}, 0},
        {R"({"window": [0, 0, 1281, 16]})", 1, "lie within the 1280x1024 sensor", {}, 0},
        {R"({"window": [2300, 0, 21, 16]})", 2, "lie within", {}, 0},
        {R"({"window": [0, 0, 0, 16]})", 2, "non-empty", {}, 0},
        {R"({"flags": "offset,gain,repair", "window": "0,0,64,16"})", 2, "", {0, 0, 64, 16}, og | KV_CORRECT_REPAIR_ROW},
        {R"({"flags": 1})", 2, "", {0, 0, 2320, 1728}, KV_CORRECT_OFFSET},
        {R"({"flags": "0"})", 2, "", {0, 0, 2320, 1728}, 0},
        {R"({"flags": 0})", 2, "", {0, 0, 2320, 1728}, 0},
        {R"({"flags": "gain"})", 2, "only together with the offset stage", {}, 0},
        {R"({"flags": 8})", 2, "bits the correction does not know", {}, 0},
        {R"({"flags": 4294967296})", 2, "flags is a number", {}, 0},
        {R"({"flags": "offset,blur"})", 2, "flags is a number", {}, 0},
        {R"({"flags": -1})", 2, "flags is a number", {}, 0},
        {R"({"flags": true})", 2, "flags is a number", {}, 0},
        {R"({"offsetIndex": 4294967296})", 2, "offsetIndex is a whole number", {}, 0},
        {R"({"gainIndex": "3"})", 2, "gainIndex is a whole number", {}, 0},
        {R"({"repairRow": 1.5})", 2, "repairRow is a whole number", {}, 0},
        {R"({"lowerRowsOffset": 2147483648})", 2, "lowerRowsOffset is a whole number", {}, 0},
        {R"({"lowerRowsOffset": -2147483649})", 2, "lowerRowsOffset is a whole number", {}, 0},
        {R"({"lowerRowsOffset": "1"})", 2, "lowerRowsOffset is a whole number", {}, 0},
        {R"({"allowMissingMaps": 1})", 2, "allowMissingMaps is true or false", {}, 0},
        {R"([])", 2, "a JSON object", {}, 0},
    };
    for (const JsonCase& c : cases) {
        KvToolCorrection correction;
        const std::string why = KvToolReadCorrectionJson(KvJson::parse(c.body), c.variant, &correction);
        if (*c.why != '\0') {
            EXPECT_NE(std::string::npos, why.find(c.why)) << c.body << ": " << why;
            continue;
        }
        EXPECT_EQ("", why) << c.body;
        EXPECT_EQ(c.window.left, correction.left) << c.body;
        EXPECT_EQ(c.window.top, correction.top) << c.body;
        EXPECT_EQ(c.window.width, correction.width) << c.body;
        EXPECT_EQ(c.window.height, correction.height) << c.body;
        EXPECT_EQ(c.flags, correction.flags) << c.body;
    }
}

TEST(CorrectionJson, EveryMemberReachesItsField)
{
    KvToolCorrection correction;
    ASSERT_EQ("", KvToolReadCorrectionJson(KvJson::parse(R"({"offsetIndex": 4294967295, "gainIndex": 7,
        "repairRow": 12, "lowerRowsOffset": -2147483648, "allowMissingMaps": true})"),
                                           2, &correction));
    EXPECT_EQ(4294967295u, correction.offsetIndex);
    EXPECT_EQ(7u, correction.gainIndex);
    EXPECT_EQ(12u, correction.repairRow);
    EXPECT_EQ(INT32_MIN, correction.lowerRowsOffset);
    EXPECT_TRUE(correction.allowMissingMaps);
    ASSERT_EQ("", KvToolReadCorrectionJson(KvJson::parse(R"({"lowerRowsOffset": 2147483647})"), 2, &correction));
    EXPECT_EQ(INT32_MAX, correction.lowerRowsOffset);
    EXPECT_FALSE(correction.allowMissingMaps);
}

// The command line and the server read one correction alike.
TEST(CorrectionJson, AsTheCommandLineReadsIt)
{
    KvToolOptions options;
    options.flags = {"--window=4,2,64,16", "--flags=offset,gain,repair", "--offset-index=3", "--gain-index=5",
                     "--repair-row=9", "--lower-rows-offset=-40"};
    KvToolCorrection fromOptions, fromJson;
    ASSERT_EQ("", KvToolReadCorrectionOptions(options, 3, &fromOptions));
    ASSERT_EQ("", KvToolReadCorrectionJson(KvJson::parse(R"({"window": [4, 2, 64, 16], "flags": 7,
        "offsetIndex": 3, "gainIndex": 5, "repairRow": 9, "lowerRowsOffset": -40})"),
                                           3, &fromJson));
    EXPECT_EQ(KvJson::array({fromOptions.left, fromOptions.top, fromOptions.width, fromOptions.height,
                             fromOptions.flags, fromOptions.offsetIndex, fromOptions.gainIndex, fromOptions.repairRow,
                             fromOptions.lowerRowsOffset}),
              KvJson::array({fromJson.left, fromJson.top, fromJson.width, fromJson.height, fromJson.flags,
                             fromJson.offsetIndex, fromJson.gainIndex, fromJson.repairRow, fromJson.lowerRowsOffset}));
}

} // namespace
