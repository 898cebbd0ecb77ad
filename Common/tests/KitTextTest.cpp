// The bounded copy's edges under ASan and UBSan: the buffers are sized exactly, so a read or
// write one byte too far is reported.
#include "KitText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap copy of exactly the text and its zero, or of the text alone when `terminated` is false:
// ASan sees any read past it.
std::unique_ptr<char[]> Exact(const std::string& text, bool terminated = true)
{
    std::unique_ptr<char[]> copy(new char[text.size() + (terminated ? 1 : 0)]);
    std::memcpy(copy.get(), text.c_str(), text.size() + (terminated ? 1 : 0));
    return copy;
}

TEST(KitCopyText, CopiesWhatFitsAndRefusesTheRestWritingNothing)
{
    struct Case {
        const char* what;
        size_t size;
        const char* text;
        size_t most;
        bool fits;
        const char* result; // what out holds afterwards ("xxxx..." when untouched)
    } const cases[] = {
        {"exact fit with its zero", 8, "1234567", static_cast<size_t>(-1), true, "1234567"},
        {"one too long", 8, "12345678", static_cast<size_t>(-1), false, nullptr},
        {"empty text into one byte", 1, "", static_cast<size_t>(-1), true, ""},
        {"one character into one byte", 1, "a", static_cast<size_t>(-1), false, nullptr},
        {"a part of a longer text", 4, "abcdef", 3, true, "abc"},
        {"a part one too long", 4, "abcdef", 4, false, nullptr},
        {"a part longer than the text", 8, "ab", 5, true, "ab"},
        {"a part of nothing", 1, "abc", 0, true, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> out(new char[c.size]);
        std::memset(out.get(), 'x', c.size);
        std::unique_ptr<char[]> text = Exact(c.text);
        EXPECT_EQ(c.fits, KitCopyText(out.get(), c.size, text.get(), c.most)) << c.what;
        if (c.result != nullptr)
            EXPECT_STREQ(c.result, out.get()) << c.what;
        else
            EXPECT_EQ(std::string(c.size, 'x'), std::string(out.get(), c.size))
                << c.what << ": a refused copy writes nothing";
    }
}

TEST(KitCopyText, RefusesNoRoomAndNullArguments)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(KitCopyText(out, 0, ""));
    EXPECT_FALSE(KitCopyText(nullptr, 4, ""));
    EXPECT_FALSE(KitCopyText(out, 4, nullptr));
    EXPECT_FALSE(KitCopyText(nullptr, 0, nullptr));
    EXPECT_EQ(std::string(4, 'x'), std::string(out, 4));
}

TEST(KitCopyText, ReadsAnUnterminatedSourceNoFurtherThanTheBufferHolds)
{
    // Eight characters without a zero into eight bytes: refused after reading exactly eight.
    std::unique_ptr<char[]> text = Exact("12345678", false);
    char out[8];
    EXPECT_FALSE(KitCopyText(out, sizeof out, text.get()));
    // A part of it that fits is read no further than the part.
    EXPECT_TRUE(KitCopyText(out, sizeof out, text.get(), 7));
    EXPECT_STREQ("1234567", out);
}

} // namespace
