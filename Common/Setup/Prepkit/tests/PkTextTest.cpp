// The bounded text rules of Prepkit, built natively under ASan and UBSan: buffers are sized
// exactly, so a read or write one byte too far is reported.
#include "PkText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap copy of exactly the text and its zero: ASan sees any read past it.
std::unique_ptr<char[]> Exact(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// The plain copy's edges are KitCopyText's (Common/tests/KitTextTest.cpp); here the int size the
// exports receive.
TEST(PkCopyToOutput, CopiesOnlyWhatFitsWithItsZero)
{
    char out[8];
    // The fill makes any write by the refused call visible; eight characters need nine bytes with
    // their zero.
    memset(out, 'x', sizeof out);
    EXPECT_FALSE(PkCopyToOutput(out, 8, "12345678"));
    EXPECT_EQ('x', out[0]) << "a refused copy writes nothing";
    EXPECT_TRUE(PkCopyToOutput(out, 8, "1234567"));
    EXPECT_STREQ("1234567", out);
    // The size is a signed int here: taken as a size_t, -1 would pass for a huge buffer. Even an
    // empty text needs one byte for its zero, so 0 is refused and 1 is enough.
    EXPECT_FALSE(PkCopyToOutput(out, -1, ""));
    EXPECT_FALSE(PkCopyToOutput(out, 0, ""));
    EXPECT_TRUE(PkCopyToOutput(out, 1, ""));
}

TEST(PkAppendText, AppendsOnlyWhatFits)
{
    char out[8] = "abc";
    // 3 + 5 characters and the zero need 9 of 8 bytes and must leave the old text whole; 3 + 4 and
    // the zero fill the buffer exactly.
    EXPECT_FALSE(PkAppendText(out, sizeof out, "defgh"));
    EXPECT_STREQ("abc", out);
    EXPECT_TRUE(PkAppendText(out, sizeof out, "defg"));
    EXPECT_STREQ("abcdefg", out);
}

TEST(PkListEntries, RemoveAndAppend)
{
    // Removal takes the entry together with the ';' after it. A last entry has none, so the ';'
    // before it stays, as in "C:\A;".
    struct {
        const char* before;
        const char* pattern;
        const char* after;
        bool found;
    } const removals[] = {
        {"C:\\A;%Z%\\bin;C:\\B", "%Z%\\bin", "C:\\A;C:\\B", true},
        {"C:\\A;%Z%\\bin", "%Z%\\bin", "C:\\A;", true},
        {"%Z%\\bin;", "%Z%\\bin", "", true},
        {"C:\\A", "%Z%\\bin", "C:\\A", false},
    };
    for (const auto& c : removals) {
        auto text = Exact(c.before);
        EXPECT_EQ(c.found, PkRemoveListEntry(text.get(), c.pattern)) << c.before;
        EXPECT_STREQ(c.after, text.get()) << c.before;
    }

    char list[12] = "C:\\A";
    // The whole result is what counts: 4 + 1 + 6 + 1 and the zero make 13 bytes for 12, while the
    // four-character entry below makes 11.
    EXPECT_FALSE(PkAppendListEntry(list, sizeof list, "D:\\xyz")) << "';' + 6 + ';' + zero needs 9 of 7 free bytes";
    EXPECT_STREQ("C:\\A", list);
    EXPECT_TRUE(PkAppendListEntry(list, sizeof list, "D:\\x"));
    EXPECT_STREQ("C:\\A;D:\\x;", list);
    // An empty list gets no leading ';', so "ab;" and its zero fit 4 bytes exactly.
    char empty[4] = "";
    EXPECT_TRUE(PkAppendListEntry(empty, sizeof empty, "ab"));
    EXPECT_STREQ("ab;", empty);
}

TEST(PkParseMajorMinor, VersionNames)
{
    // The value is major x 100 + minor, so 7.10 (710) ranks above 7.9 (709). A missing part counts
    // as 0, and a value past 2147483647 gives 0 instead of wrapping.
    struct {
        const char* name;
        int value;
    } const cases[] = {
        {"7.10", 710},      {"7.9", 709},         {"8.0", 800}, {"12", 1200},
        {"R2010a", 0},      {"7.R", 700},         {".5", 5},    {"21474836.47", 2147483647},
        {"21474836.48", 0}, {"99999999999.1", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, PkParseMajorMinor(Exact(c.name).get())) << c.name;
    std::string longName(300, '7');
    EXPECT_EQ(0, PkParseMajorMinor(Exact(longName).get())) << "overflows an int";
}

TEST(PkVersionValue, ReadsNoFurtherThanTheText)
{
    int value = -1;
    // Every digit in every position: 0 and 9 are the edges of the digit test.
    struct {
        const char* text;
        int value;
    } const cases[] = {{"2.01.05", 20105}, {"9.99.99", 99999}, {"0.00.00", 0},
                       {"1.23.45", 12345}, {"6.78.90", 67890}, {"9-09-09 rc", 90909}};
    // Dashes serve as well as dots, and text after the seventh character does not matter: "9-09-09
    // rc" gives 90909.
    for (const auto& c : cases) {
        value = -1;
        EXPECT_TRUE(PkVersionValue(Exact(c.text).get(), &value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
    // ':' and '/' are the ASCII neighbours of '9' and '0', so a digit test one off on either side
    // accepts them. The short texts end inside exact buffers, where reading on is reported.
    for (const char* bad : {"", "2", "2.01", "2.01.0", "2.0x.05", "a.01.05", "2.01.0:", "/.01.05"}) {
        value = -1;
        EXPECT_FALSE(PkVersionValue(Exact(bad).get(), &value)) << bad;
        EXPECT_EQ(-1, value);
    }
    EXPECT_FALSE(PkVersionValue(nullptr, &value));
}

TEST(PkPathPieces, TrailingAndLastBackslash)
{
    auto text = Exact("C:\\Setup\\Disk1\\");
    PkRemoveTrailingBackslash(text.get());
    // The order matters: with the trailing backslash still there, the cut would remove only that
    // and leave "Disk1" in place.
    PkCutAtLastBackslash(text.get());
    EXPECT_STREQ("C:\\Setup", text.get());
    auto plain = Exact("setup");
    PkRemoveTrailingBackslash(plain.get());
    PkCutAtLastBackslash(plain.get());
    EXPECT_STREQ("setup", plain.get());
    // An empty text has no last character; looking at index length - 1 would read before the
    // buffer.
    auto empty = Exact("");
    PkRemoveTrailingBackslash(empty.get());
    EXPECT_STREQ("", empty.get());
}

} // namespace
