// kvtool's export on many threads over many small frames, in every format, run to the end and
// cancelled half-way: the frames are written in order whatever thread corrects them, and what the
// result counts is what the files hold. The ThreadSanitizer tree runs it too.
#include "sequence/SequenceExport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const uint32_t kWidth = 64, kHeight = 16, kFrames = 1000;

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ExportCase {
    const char* name;
    KvSequenceFormat format;
    const char* output;
    unsigned threads;
    uint64_t cancelAfter; // frames; 0: run to the end
};

class ExportThreads : public testing::TestWithParam<ExportCase> {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("kvtool-export-threads-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_recording.resize(size_t{kFrames} * kWidth * kHeight);
        for (size_t i = 0; i < m_recording.size(); ++i)
            m_recording[i] = static_cast<uint8_t>(i * 7 + i / 1024);
        std::ofstream(m_folder / "rec.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(m_recording.data()), static_cast<std::streamsize>(m_recording.size()));
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    std::vector<uint8_t> m_recording;
};

TEST_P(ExportThreads, WritesEveryFrameInOrderAndCountsWhatTheFilesHold)
{
    const ExportCase c = GetParam();
    KvSequenceRequest request;
    request.cameraNumber = 1;
    request.variant = 2;
    request.correction.width = kWidth;
    request.correction.height = kHeight;
    request.correction.flags = 0; // the frames pass unchanged: what is written is the recording
    request.input = (m_folder / "rec.raw").string();
    request.output = (m_folder / c.output).string();
    request.format = c.format;
    request.threads = c.threads;

    std::atomic<bool> cancel{false};
    uint64_t lastDone = 0;
    bool inOrder = true;
    KvSequenceCallbacks callbacks;
    callbacks.progress = [&](const KvSequenceProgress& p) {
        inOrder = inOrder && p.framesDone == lastDone + 1;
        lastDone = p.framesDone;
        if (c.cancelAfter != 0 && p.framesDone == c.cancelAfter)
            cancel = true;
    };
    KvSequenceResult result = KvSequenceExport(request, callbacks, cancel);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(result.threads, c.threads);

    const uint64_t frameBytes = uint64_t{kWidth} * kHeight;
    if (c.cancelAfter != 0) {
        ASSERT_TRUE(result.interrupted) << result.error;
        EXPECT_EQ(result.exitCode, 130);
        EXPECT_EQ(result.framesWritten, c.cancelAfter);
        EXPECT_FALSE(fs::exists(request.output));
        ASSERT_FALSE(result.kept.empty());
        const fs::path part = request.output + ".part";
        if (c.format == KvSequenceFormat::Raw)
            EXPECT_EQ(ReadAll(part),
                      std::vector<uint8_t>(m_recording.begin(), m_recording.begin() + c.cancelAfter * frameBytes));
        // Frames that threads wrote ahead of the first ones are not kept: the folder holds those.
        if (c.format == KvSequenceFormat::Png)
            EXPECT_EQ(std::distance(fs::directory_iterator(part), fs::directory_iterator()),
                      static_cast<std::ptrdiff_t>(c.cancelAfter));
        return;
    }
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.framesWritten, kFrames);
    EXPECT_FALSE(fs::exists(request.output + ".part"));
    uint64_t held = 0;
    if (c.format == KvSequenceFormat::Png) {
        for (const fs::directory_entry& entry : fs::directory_iterator(request.output))
            held += entry.file_size();
        EXPECT_EQ(std::distance(fs::directory_iterator(request.output), fs::directory_iterator()), kFrames);
        // Named by the index in the output, six digits, so that name order is frame order.
        EXPECT_TRUE(fs::is_regular_file(fs::path(request.output) / "frame_000000.png"));
        EXPECT_TRUE(fs::is_regular_file(fs::path(request.output) / "frame_000999.png"));
    } else {
        held = fs::file_size(request.output);
    }
    if (c.format == KvSequenceFormat::Raw) {
        EXPECT_EQ(ReadAll(request.output), m_recording);
        held += fs::file_size(request.output + ".json");
    }
    if (c.format == KvSequenceFormat::Tiff) { // the pixels lie in frame order after the 16-byte header
        const std::vector<uint8_t> tiff = ReadAll(request.output);
        ASSERT_GE(tiff.size(), 16 + m_recording.size());
        EXPECT_EQ(std::vector<uint8_t>(tiff.begin() + 16, tiff.begin() + 16 + m_recording.size()), m_recording);
    }
    EXPECT_EQ(result.bytesWritten, held);
}

const ExportCase kCases[] = {
    {"raw8", KvSequenceFormat::Raw, "out.raw", 8, 0},
    {"tiff8", KvSequenceFormat::Tiff, "out.tif", 8, 0},
    {"png8", KvSequenceFormat::Png, "frames", 8, 0},
    {"raw1", KvSequenceFormat::Raw, "out.raw", 1, 0},
    {"raw8cancelled", KvSequenceFormat::Raw, "out.raw", 8, 57},
    {"png8cancelled", KvSequenceFormat::Png, "frames", 8, 57},
    {"raw8cancelledAfterOne", KvSequenceFormat::Raw, "out.raw", 8, 1}, // one frame is a valid output too
};

INSTANTIATE_TEST_SUITE_P(Formats, ExportThreads, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

} // namespace
