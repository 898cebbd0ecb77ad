// docs/genicam.md shows the feature table the library runs on, between its two markers.
#include "GcFeatureDoc.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GcFeatureDoc, ThePageShowsTheTableTheLibraryRunsOn)
{
    const std::string page = ReadFileText(KV_GENICAM_PAGE);
    const std::string begin = "<!-- feature table begin -->\n";
    const std::string end = "<!-- feature table end -->";
    const size_t from = page.find(begin);
    const size_t to = page.find(end);
    ASSERT_NE(std::string::npos, from) << KV_GENICAM_PAGE;
    ASSERT_NE(std::string::npos, to);
    EXPECT_EQ(GcFeatureTableMarkdown(), page.substr(from + begin.size(), to - from - begin.size()))
        << "put this table between the markers of " << KV_GENICAM_PAGE << ":\n"
        << GcFeatureTableMarkdown();
}

} // namespace
