// The trace file itself, through the trace library: where it rotates, what each level records and
// how lines are numbered. Each test begins its own trace with KvTraceStart.
#include "KvTrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TraceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvtracefile-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_folder = pattern;
    }
    void TearDown() override
    {
        KvTraceStart(nullptr);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    fs::path m_folder;
};

std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The same note every time: its line has one length (the timestamp's is fixed).
void Note()
{
    KvTraceNote("a decision and its reason");
}

TEST_F(TraceFile, RotatesOnlyPastTheLimitAndCountsTheNewFileFromZero)
{
    // The length of the begin line and of one note, measured on a scratch file.
    const fs::path scratch = m_folder / "scratch.txt";
    KvTraceStart(scratch.c_str());
    const uintmax_t begin = fs::file_size(scratch);
    Note();
    const uintmax_t note = fs::file_size(scratch) - begin;
    KvTraceStart(nullptr);

    // A file that the begin line and one note bring to exactly the limit.
    const fs::path trace = m_folder / "trace.txt";
    const fs::path kept = m_folder / "trace.txt.1";
    {
        std::ofstream fill(trace, std::ios::binary);
        const std::string block(1 << 20, 'x');
        uintmax_t left = KV_TRACE_FILE_LIMIT - begin - note;
        for (; left >= block.size(); left -= block.size())
            fill << block;
        fill << block.substr(0, left);
    }
    KvTraceStart(trace.c_str());
    Note();
    EXPECT_EQ(static_cast<uintmax_t>(KV_TRACE_FILE_LIMIT), fs::file_size(trace)) << "exactly at the limit: no rotation";
    EXPECT_FALSE(fs::exists(kept));

    Note();
    ASSERT_TRUE(fs::exists(kept)) << "one line past the limit: rotated";
    EXPECT_EQ(static_cast<uintmax_t>(KV_TRACE_FILE_LIMIT), fs::file_size(kept));
    EXPECT_EQ(note, fs::file_size(trace)) << "the new file holds the line that did not fit";

    // The new file's size is counted from zero: it fills up to the limit before it rotates again.
    Note();
    EXPECT_EQ(2 * note, fs::file_size(trace));
    EXPECT_EQ(static_cast<uintmax_t>(KV_TRACE_FILE_LIMIT), fs::file_size(kept)) << "not rotated again";
}

TEST_F(TraceFile, NumbersTheCallInProgressOnEveryLineInsideIt)
{
    const fs::path trace = m_folder / "trace.txt";
    KvTraceStart(trace.c_str());
    Note(); // between calls: no number
    ASSERT_TRUE(KvTracing());
    Note();
    KvTraceExport("KvFirst", KV_ERROR_INVALID_ID, "id=%d", 7);
    ASSERT_TRUE(KvTracing());
    KvTraceExport("KvSecond", 99, "%s", "");
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_EQ(5u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Z trace begins: Kvcore ")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("Z a decision and its reason")) << lines[1];
    EXPECT_NE(std::string::npos, lines[2].find("Z #1 a decision and its reason")) << lines[2];
    EXPECT_NE(std::string::npos, lines[3].find("Z #1 export KvFirst(id=7) -> 6 KV_ERROR_INVALID_ID")) << lines[3];
    EXPECT_NE(std::string::npos, lines[4].find("Z #2 export KvSecond() -> 99 unknown status")) << lines[4];
}

TEST_F(TraceFile, RecordsTheCallsOfEveryFrameOnlyAtTheVerboseLevel)
{
    const fs::path trace = m_folder / "trace.txt";
    struct {
        int level;
        bool frames;
    } const cases[] = {{KV_TRACE_CALLS, false}, {KV_TRACE_VERBOSE, true}};
    for (const auto& c : cases) {
        KvTraceStart(trace.c_str(), c.level);
        EXPECT_EQ(c.frames, KvTracing(KV_TRACE_VERBOSE)) << "level " << c.level;
        if (c.frames)
            KvTraceExport("KvFrame", KV_SUCCESS, "%s", "");
        EXPECT_TRUE(KvTracing(KV_TRACE_CALLS)) << "level " << c.level;
        KvTraceExport("KvCall", KV_SUCCESS, "%s", "");
    }
    KvTraceStart(nullptr);
    EXPECT_FALSE(KvTracing(KV_TRACE_CALLS)) << "ended";
}

TEST_F(TraceFile, NamesEveryStatusOfTheHeader)
{
    const struct {
        KvStatus status;
        const char* name;
    } cases[] = {
        {KV_SUCCESS, "KV_SUCCESS"},
        {KV_ERROR_DEVICE, "KV_ERROR_DEVICE"},
        {KV_ERROR_INVALID_ARG, "KV_ERROR_INVALID_ARG"},
        {KV_ERROR_NOT_FOUND, "KV_ERROR_NOT_FOUND"},
        {KV_ERROR_INVALID_HANDLE, "KV_ERROR_INVALID_HANDLE"},
        {KV_ERROR_INVALID_ID, "KV_ERROR_INVALID_ID"},
        {KV_ERROR_INVALID_VALUE, "KV_ERROR_INVALID_VALUE"},
        {KV_ERROR_NOT_AVAILABLE, "KV_ERROR_NOT_AVAILABLE"},
        {KV_ERROR_NO_BUFFER, "KV_ERROR_NO_BUFFER"},
        {KV_ERROR_BUFFER_TOO_SMALL, "KV_ERROR_BUFFER_TOO_SMALL"},
        {KV_ERROR_NO_MEMORY, "KV_ERROR_NO_MEMORY"},
        {4, "unknown status"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, KvTraceStatusName(c.status)) << c.status;
}

} // namespace
