// What kvtool serve takes of a request's JSON body: hostile nesting, NUL, numbers beyond 32 bits
// and members of the wrong type refused with the reason, plain bodies taken, as tables of cases.
#include "KvServeBodyJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Nested(int depth, const std::string& inner = "1")
{
    return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(ServeBody, ParseRefusesWhatNoRequestSends)
{
    struct BodyCase {
        std::string text;
        const char* why; // "" when taken
    };
    const BodyCase cases[] = {
        {R"({"Gain": 2, "Exposure": "0x100"})", ""},
        {"{\"Gain\": " + Nested(7) + "}", ""}, // depth 8 with the object
        {"{\"Gain\": " + Nested(8) + "}", "nested deeper than 8"},
        {"{\"Gain\": " + Nested(12000) + "}", "nested deeper than 8"},
        {Nested(9), "nested deeper than 8"},
        {"{\"a\": {\"b\": {\"c\": {\"d\": {\"e\": {\"f\": {\"g\": {\"h\": {}}}}}}}}}", "nested deeper than 8"},
        // Brackets inside texts, escaped quotes among them, are no nesting.
        {"{\"RowMask\": \"" + std::string(40, '[') + "\\\"" + std::string(40, '{') + "\"}", ""},
        {"{\"x\": \"\\\\\", \"y\": " + Nested(7) + "}", ""},
        {"{\"x\": \"\\\\\", \"y\": " + Nested(8) + "}", "nested deeper than 8"},
        {R"({"Gain": 1e999})", "not JSON"},
        {R"({"Gain": -1e999})", "not JSON"},
        {R"({"Gain": )", "not JSON"},
        {"", "not JSON"},
        {R"({"Gain": "1\u00002"})", "NUL"},
        {R"({"Gain\u0000": 1})", "NUL"},
        {R"({"a": ["x", {"b": "\u0000"}]})", "NUL"},
        {R"({"Gain": "1\u00012"})", ""}, // other control characters are the receiver's to refuse
    };
    for (const BodyCase& c : cases) {
        KvJson value = "untouched";
        const std::string why = KvServeParseJson(c.text, &value);
        if (*c.why == '\0') {
            EXPECT_EQ("", why) << c.text.substr(0, 80);
            EXPECT_TRUE(value.is_object()) << c.text.substr(0, 80);
        } else {
            EXPECT_NE(std::string::npos, why.find(c.why)) << c.text.substr(0, 80) << ": " << why;
            EXPECT_EQ(KvJson("untouched"), value) << c.text.substr(0, 80);
        }
    }
}

TEST(ServeBody, WholeNumbersWithinTheirRange)
{
    struct NumberCase {
        const char* body;
        uint32_t most;
        bool taken;
        uint32_t value;
    };
    const NumberCase cases[] = {
        {R"({"n": 0})", UINT32_MAX, true, 0},
        {R"({"n": 4294967295})", UINT32_MAX, true, 4294967295u},
        {R"({"n": 4294967296})", UINT32_MAX, false, 0},
        {R"({"n": 18446744073709551615})", UINT32_MAX, false, 0},
        {R"({"n": 3})", 3, true, 3},
        {R"({"n": 4})", 3, false, 0},
        {R"({"n": 4294967299})", 3, false, 0}, // 3 once narrowed
        {R"({"n": -1})", UINT32_MAX, false, 0},
        {R"({"n": 1.5})", UINT32_MAX, false, 0},
        {R"({"n": 1.0})", UINT32_MAX, false, 0},
        {R"({"n": "1"})", UINT32_MAX, false, 0},
        {R"({"n": true})", UINT32_MAX, false, 0},
        {R"({"n": null})", UINT32_MAX, false, 0},
        {R"({"m": 1})", UINT32_MAX, false, 0},
        {R"([1])", UINT32_MAX, false, 0},
    };
    for (const NumberCase& c : cases) {
        uint32_t value = 77;
        EXPECT_EQ(c.taken, KvServeWholeNumber(KvJson::parse(c.body), "n", c.most, &value)) << c.body;
        EXPECT_EQ(c.taken ? c.value : 77u, value) << c.body;
    }
}

TEST(ServeBody, YesNoIsTrueOrFalseOnly)
{
    struct FlagCase {
        const char* body;
        bool fallback;
        const char* why; // "" when taken
        bool value;
    };
    const FlagCase cases[] = {
        {R"({"replace": true})", false, "", true},
        {R"({"replace": false})", true, "", false},
        {R"({})", true, "", true},
        {R"({})", false, "", false},
        {R"({"replace": "yes"})", false, "true or false", false},
        {R"({"replace": 1})", false, "true or false", false},
        {R"({"replace": null})", false, "true or false", false},
        {R"({"replace": [true]})", false, "true or false", false},
    };
    for (const FlagCase& c : cases) {
        bool value = !c.value;
        const std::string why = KvServeYesNo(KvJson::parse(c.body), "replace", c.fallback, &value);
        if (*c.why == '\0') {
            EXPECT_EQ("", why) << c.body;
            EXPECT_EQ(c.value, value) << c.body;
        } else {
            EXPECT_NE(std::string::npos, why.find(c.why)) << c.body << ": " << why;
        }
    }
}

} // namespace
