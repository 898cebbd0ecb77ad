// Correction handles used by several threads at once: each thread corrects the same frames through
// a handle of its own while another thread opens, reads and closes handles (and empties the
// driver's lists), and every frame must come out byte for byte as one thread corrects it. The
// frames switch map items as they go, so the threads read the calibration file at the same time.
// Natively under the address sanitizer, and in the ThreadSanitizer tree (make tsan), which fails
// the test on any race. The driver's objects are linked in so that the test can begin the trace.
#include "ImageExportsFixture.h"
#include "KvTrace.h"

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <thread>

namespace image_exports {
namespace {

constexpr int kThreads = 4;
constexpr int kFrames = 12;
constexpr uint32_t kItemRows = 128; // the map items cover the sensor's top rows; windows stay inside
constexpr uint32_t kFirstCamera = 5550;

struct Geometry {
    int32_t variant;
    uint32_t width, referenceColumns;
};
constexpr Geometry kVariants[] = {{1, 1280, 0}, {2, 2320, 0}, {3, 2288, 32}};

uint32_t CameraOf(const Geometry& g)
{
    return kFirstCamera + uint32_t(g.variant);
}

// One frame's call: window, stages, map items, row stage. Items change along the frames, so that
// a handle loads the other item from the file now and then (the offset item less often: on the
// AVX2 copy every load of it derives steps for the whole sensor).
struct Frame {
    uint32_t left, top, width, height, flags, offsetIndex, gainIndex, repairRow;
    int32_t lowerRowsOffset;
    std::vector<uint8_t> raw;
};

std::vector<Frame> MakeFrames(const Geometry& g)
{
    static const uint32_t kFlags[] = {7, 3, 1, 0, 5, 3};
    std::mt19937 random(uint32_t(g.variant));
    std::vector<Frame> frames;
    for (int f = 0; f < kFrames; ++f) {
        Frame frame{uint32_t(37 * f % 401),
                    uint32_t(5 * f),
                    301 + uint32_t(f % 3),
                    48,
                    kFlags[f % 6],
                    uint32_t(f / 4 % 2),
                    uint32_t(f / 2 % 2),
                    9,
                    f - 6,
                    {}};
        frame.raw.resize(size_t(frame.height) * (g.referenceColumns + frame.width));
        for (uint8_t& b : frame.raw)
            b = uint8_t(random());
        for (uint32_t r = 0; r < frame.height; ++r) // reference samples near the dark level
            for (uint32_t c = 0; c < g.referenceColumns; ++c)
                frame.raw[size_t(r) * (g.referenceColumns + frame.width) + c] = uint8_t(14 + random() % 6);
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::vector<uint8_t> Correct(KvImageHandle image, const Frame& f)
{
    std::vector<uint8_t> out(size_t(f.width) * f.height, 0xEE);
    const KvStatus status = KvImageCorrectData(image, f.raw.data(), out.data(), f.offsetIndex, f.gainIndex, f.repairRow,
                                               f.left, f.top, f.width, f.height, f.flags, f.lowerRowsOffset);
    return status == KV_SUCCESS ? out : std::vector<uint8_t>();
}

class ImageThreads : public ImageExports {
protected:
    void SetUp() override
    {
        MakeCalibrationFolder();
        for (const Geometry& g : kVariants) {
            // Two offset and two gain items of the top rows, stored as they are.
            const uint32_t pixels = g.width * kItemRows;
            const auto offsets =
                CalibrationWriter::Items(2, pixels, [](uint32_t k, uint32_t i) { return (i * 7 + k * 13) % 61; });
            std::vector<uint8_t> gains(size_t(pixels) * 2 * 2);
            for (size_t i = 0; i < gains.size() / 2; ++i) {
                const uint16_t gain = uint16_t(700 + (i * 11) % 800);
                gains[2 * i] = uint8_t(gain);
                gains[2 * i + 1] = uint8_t(gain >> 8);
            }
            WriteFile(CalibrationFolder() + kOsPathSeparator + FileName(CameraOf(g)),
                      CalibrationWriter().Record(1, 2, pixels, 8, offsets).Record(2, 2, pixels * 2, 16, gains));
        }
    }

    void TearDown() override { KvTraceStart(nullptr); }

    struct Outcome {
        int mismatches = 0;  // frames of the threads that differ from one thread's
        int failures = 0;    // calls that did not succeed
        int corrections = 0; // KvImageCorrectData calls made, all threads together
    };

    // Corrects every variant's frames on one thread, then on kThreads threads (each beginning at
    // another frame) with the churn of other handles beside them.
    Outcome CorrectOnThreads()
    {
        Outcome outcome;
        std::map<int32_t, std::vector<Frame>> frames;
        std::map<int32_t, std::vector<std::vector<uint8_t>>> expected;
        for (const Geometry& g : kVariants) {
            frames[g.variant] = MakeFrames(g);
            KvImageHandle image = nullptr;
            EXPECT_EQ(KV_SUCCESS, KvImageOpen(CameraOf(g), g.variant, &image));
            for (const Frame& f : frames[g.variant])
                expected[g.variant].push_back(Correct(image, f));
            EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
            outcome.corrections += kFrames;
        }

        std::atomic<bool> go{false};
        std::atomic<int> working{kThreads};
        std::atomic<int> mismatches{0}, failures{0}, corrections{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (const Geometry& g : kVariants) {
                    KvImageHandle image = nullptr;
                    if (KvImageOpen(CameraOf(g), g.variant, &image) != KV_SUCCESS) {
                        ++failures;
                        continue;
                    }
                    for (int i = 0; i < kFrames; ++i) {
                        const int f = (3 * t + i) % kFrames;
                        const std::vector<uint8_t> out = Correct(image, frames.at(g.variant)[size_t(f)]);
                        ++corrections;
                        if (out.empty())
                            ++failures;
                        else if (out != expected.at(g.variant)[size_t(f)])
                            ++mismatches;
                    }
                    if (KvImageClose(image) != KV_SUCCESS)
                        ++failures;
                }
                --working;
            });
        }
        // The churn: handles of the variant-3 camera opened, read and closed, and the driver's lists
        // emptied now and then, while the threads correct.
        threads.emplace_back([&] {
            const Geometry& g = kVariants[2];
            std::vector<uint8_t> map(size_t(g.width) * 1728);
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; working.load() > 0 || round < 4; ++round) {
                KvImageHandle image = nullptr;
                if (KvImageOpen(CameraOf(g), g.variant, &image) != KV_SUCCESS) {
                    ++failures;
                    continue;
                }
                const uint32_t item = uint32_t(round % 2);
                if (KvImageGetCorrectionBuffer(image, item, KV_CORRECT_OFFSET, map.data(), uint32_t(map.size())) !=
                        KV_SUCCESS ||
                    map[1] != (7 + item * 13) % 61)
                    ++failures;
                if (round % 8 == 7)
                    KvUnloadDriver();
                if (KvImageClose(image) != KV_SUCCESS)
                    ++failures;
            }
        });
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        outcome.mismatches = mismatches.load();
        outcome.failures = failures.load();
        outcome.corrections += corrections.load();
        return outcome;
    }
};

TEST_F(ImageThreads, EveryThreadCorrectsAsOneThreadDoes)
{
    const Outcome outcome = CorrectOnThreads();
    EXPECT_EQ(0, outcome.failures);
    EXPECT_EQ(0, outcome.mismatches) << "frames of " << kThreads << " threads that differ from one thread's";
    EXPECT_EQ(int(std::size(kVariants)) * kFrames * (kThreads + 1), outcome.corrections);
}

// With the trace on at the level of every frame: each line whole, each export call numbered once,
// and the calibration file's lines numbered with a call of their own thread.
TEST_F(ImageThreads, TheTraceKeepsEveryThreadsLinesWhole)
{
    const std::string trace = root_.PathOf("trace.txt");
    KvTraceStart(trace.c_str(), KV_TRACE_VERBOSE);
    const Outcome outcome = CorrectOnThreads();
    KvTraceStart(nullptr);
    EXPECT_EQ(0, outcome.failures);
    EXPECT_EQ(0, outcome.mismatches);

    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (#(\d+) )?(export (\w+)\(.*\) -> \d+ \w+|.+))");
    std::ifstream in(trace);
    std::map<unsigned long, std::string> exports; // call number -> export
    std::vector<unsigned long> notes;             // numbers of the lines inside calls
    int corrections = 0, lines = 0;
    for (std::string text; std::getline(in, text); ++lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << "line " << lines + 1 << ": " << text;
        if (!m[2].matched)
            continue;
        const unsigned long number = std::stoul(m[2].str());
        if (!m[4].matched) {
            notes.push_back(number);
            continue;
        }
        EXPECT_TRUE(exports.emplace(number, m[4].str()).second) << "call #" << number << " ended twice";
        corrections += m[4].str() == "KvImageCorrectData" ? 1 : 0;
    }
    EXPECT_EQ(outcome.corrections, corrections);
    EXPECT_FALSE(notes.empty()) << "the map items' loads are noted";
    for (unsigned long number : notes)
        EXPECT_EQ(1u, exports.count(number)) << "note of call #" << number << " has no call of that number";
}

} // namespace
} // namespace image_exports
