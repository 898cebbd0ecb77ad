// The correction engine on the native build: the fast correction against the plain reference on
// random frames, maps and windows, the documented cases, the map cache and the refused windows.
#include "CalibrationFixture.h"
#include "CorrectionReference.h"
#include "KvCorrectionRows.h"
#include "KvImageCorrection.h"
#include "KvReferenceSlopes.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCamera = 123;

ReferenceSensor SensorOf(const CImageCorrection& image)
{
    return {image.sensorClass, image.width, image.height, image.referenceColumns};
}

KvCorrectionRequest Request(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out, const ReferenceWindow& w,
                            uint32_t offsetIndex = 0, uint32_t gainIndex = 0)
{
    return {raw.data(), out.data(), offsetIndex, gainIndex, w.repairRow,      w.left,
            w.top,      w.width,    w.height,    w.flags,   w.lowerRowsOffset};
}

std::vector<uint8_t> RawFrame(const CImageCorrection& image, uint32_t w, uint32_t h, std::mt19937& random)
{
    std::vector<uint8_t> raw(size_t(w + image.referenceColumns) * h);
    for (auto& b : raw)
        b = uint8_t(random());
    return raw;
}

class ImageCorrection : public CalibrationFixture {
protected:
    // A calibration file with one small record, so that an open allocates both maps.
    void WriteMinimalFile() { Write(kCamera, CalibrationWriter().Record(4, 1, 1, 8, {0})); }

    // Opens a correction object whose maps are filled directly (recorded as items 0), so the
    // kernels can be fed any map without files of full sensor size.
    void OpenWithMaps(CImageCorrection& image, int variant, std::mt19937& random, bool fullRangeGain)
    {
        WriteMinimalFile();
        ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, variant));
        ASSERT_NE(nullptr, image.offsetMap);
        ASSERT_NE(nullptr, image.gainMap);
        const size_t pixels = size_t(image.width) * image.height;
        for (size_t i = 0; i < pixels; ++i) {
            // Odd rows: offsets of any value; even rows: small ones, as a camera's dark offsets are.
            image.offsetMap[i] = uint8_t(i / image.width % 2 != 0 ? random() : random() % 128);
            image.gainMap[i] = uint16_t(fullRangeGain ? random() : 512 + random() % 1536);
        }
        image.OffsetMapChanged();
        image.loadedOffsetIndex = 0;
        image.loadedGainIndex = 0;
    }
};

// The test program runs once per copy of the kernels (KV_CORRECTION_COPY, see CMakeLists.txt), and
// the exhaustive comparisons below go through the correction object, which runs the copy in use:
// each run must really run the copy it names, or a copy would go untested without a word.
TEST_F(ImageCorrection, TheCopyNamedByTheEnvironmentRuns)
{
    const char* named = std::getenv("KV_CORRECTION_COPY");
    const std::string wanted = named != nullptr ? named : "";
    KvRowsCopy expected = KvRowsCopyAvailable(KvRowsCopy::Avx512)
                              ? KvRowsCopy::Avx512
                              : (KvRowsCopyAvailable(KvRowsCopy::Avx2) ? KvRowsCopy::Avx2 : KvRowsCopy::Plain);
    if (wanted == "plain")
        expected = KvRowsCopy::Plain;
    if (wanted == "avx2") {
        if (!KvRowsCopyAvailable(KvRowsCopy::Avx2))
            GTEST_SKIP() << "the processor has no AVX2: the plain copy runs";
        expected = KvRowsCopy::Avx2;
    }
    EXPECT_STREQ(KvRowsCopyName(expected), KvRowsCopyName(KvRowsCopyInUse())) << "KV_CORRECTION_COPY=" << wanted;
}

TEST_F(ImageCorrection, FastCorrectionMatchesTheReferenceForEveryVariantAndFlag)
{
    std::mt19937 random(42);
    for (int variant : {1, 2, 3}) {
        CImageCorrection image;
        OpenWithMaps(image, variant, random, variant == 2);
        for (uint32_t flags = 0; flags < 8; ++flags) {
            for (int trial = 0; trial < 4; ++trial) {
                ReferenceWindow w;
                if (trial == 0) { // the whole sensor
                    w = {0, 0, image.width, image.height, flags, 0, 0};
                } else {
                    w.width = 1 + random() % (trial == 1 ? 40 : image.width);
                    w.height = 1 + random() % (trial == 1 ? 12 : image.height / 2);
                    w.left = random() % (image.width - w.width + 1);
                    w.top = random() % (image.height - w.height + 1);
                    w.flags = flags;
                }
                w.repairRow = random() % (w.height + 2);
                const int32_t shifts[] = {0, -300, 17, -5, 255, INT32_MIN, INT32_MAX};
                w.lowerRowsOffset = shifts[random() % 7];

                const std::vector<uint8_t> raw = RawFrame(image, w.width, w.height, random);
                const std::vector<uint8_t> expected =
                    ReferenceCorrect(SensorOf(image), w, raw.data(), image.offsetMap, image.gainMap);
                std::vector<uint8_t> out(expected.size() + 1, 0xEE);
                ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w)));
                EXPECT_EQ(0xEE, out.back()) << "written past the window";
                out.pop_back();
                ASSERT_EQ(expected, out) << "variant " << variant << " flags " << flags << " window " << w.left << ","
                                         << w.top << " " << w.width << "x" << w.height << " repair " << w.repairRow
                                         << " shift " << w.lowerRowsOffset;
            }
        }
    }
}

// Every vector copy the processor runs against the plain one, each given derived steps, on the
// whole sensor and on random windows, with and without a shift; the correction object runs only
// the fastest copy.
TEST_F(ImageCorrection, PlainAndVectorCopiesAgree)
{
    std::mt19937 random(7);
    for (int variant : {1, 3}) {
        CImageCorrection image;
        OpenWithMaps(image, variant, random, true);
        const size_t pixels = size_t(image.width) * image.height;
        std::vector<uint8_t> stepsLow(pixels), stepsHigh(pixels);
        KvDeriveOffsetSteps(image.offsetMap, stepsLow.data(), stepsHigh.data(), pixels);
        for (int mode = 0; mode < 3; ++mode) {
            for (bool whole : {true, false}) {
                const uint32_t w = whole ? image.width : 1 + random() % image.width;
                const uint32_t h = whole ? image.height : 1 + random() % 64;
                const uint32_t left = random() % (image.width - w + 1);
                const std::vector<uint8_t> raw = RawFrame(image, w, h, random);
                CReferenceSlopes slopes;
                ASSERT_TRUE(mode == 0 ? slopes.Prepare(w - 1, w, w)
                                      : slopes.Prepare(image.width - 1, image.width, image.width));
                std::vector<uint8_t> plain(size_t(w) * h);
                KvCorrectionJob job = {raw.data(),
                                       plain.data(),
                                       w,
                                       h,
                                       image.referenceColumns,
                                       mode >= 1 ? image.offsetMap + left : nullptr,
                                       mode == 2 ? image.gainMap + left : nullptr,
                                       image.width,
                                       mode >= 1 ? left : 0,
                                       &slopes,
                                       mode >= 1 ? stepsLow.data() + left : nullptr,
                                       mode >= 1 ? stepsHigh.data() + left : nullptr,
                                       0};
                const int shifts[] = {0, -255, -9, 30, 255};
                job.shift = shifts[random() % 5];
                KvCorrectRowsWith(KvRowsCopy::Plain, job);
                for (KvRowsCopy copy : {KvRowsCopy::Avx2, KvRowsCopy::Avx512}) {
                    if (!KvRowsCopyAvailable(copy))
                        continue;
                    std::vector<uint8_t> vector(plain.size());
                    job.corrected = vector.data();
                    KvCorrectRowsWith(copy, job);
                    EXPECT_EQ(plain, vector) << KvRowsCopyName(copy) << " variant " << variant << " mode " << mode
                                             << " window " << left << " " << w << "x" << h << " shift " << job.shift;
                }
            }
        }
    }
}

// Every pixel and offset value pair of variants 1 and 2, and every level slope of variant 3,
// through the reference's integer divisions.
// Variant 3's reference stage in every vector copy against the plain one, for every slope of
// both parities (the even and odd levels slope opposite ways) up to the extremes 0 and 255, every
// pixel value, and the lower rows' shift: the vector copies compute the reference as one byte.
TEST_F(ImageCorrection, VectorCopiesTakeEverySlopeOfTheReference)
{
    const uint32_t h = 511;
    for (uint32_t width : {67u, 2288u}) {
        std::vector<uint8_t> raw(size_t(width + 32) * h);
        for (uint32_t r = 0; r < h; ++r) {
            const int slope = int(r) - 255;
            const uint8_t start = uint8_t(slope < 0 ? -slope : 0), end = uint8_t(slope < 0 ? 0 : slope);
            uint8_t* row = raw.data() + size_t(r) * (width + 32);
            for (int i = 0; i < 10; ++i) {
                row[i] = i % 2 == 0 ? start : uint8_t(255 - start);
                row[14 + i] = i % 2 == 0 ? end : uint8_t(255 - end);
            }
            for (uint32_t k = 0; k < width; ++k)
                row[32 + k] = uint8_t(k * 37 + r);
        }
        CReferenceSlopes slopes;
        ASSERT_TRUE(slopes.Prepare(width - 1, width, width));
        for (int shift : {0, -9, 30}) {
            std::vector<uint8_t> plain(size_t(width) * h);
            KvCorrectionJob job = {raw.data(), plain.data(), width,   h,       32,   nullptr, nullptr, width,
                                   0,          &slopes,      nullptr, nullptr, shift};
            KvCorrectRowsWith(KvRowsCopy::Plain, job);
            for (KvRowsCopy copy : {KvRowsCopy::Avx2, KvRowsCopy::Avx512}) {
                if (!KvRowsCopyAvailable(copy))
                    continue;
                std::vector<uint8_t> vector(plain.size());
                job.corrected = vector.data();
                KvCorrectRowsWith(copy, job);
                EXPECT_EQ(plain, vector) << KvRowsCopyName(copy) << " width " << width << " shift " << shift;
            }
        }
    }
}

TEST_F(ImageCorrection, DivisionsAreExactForEveryOperand)
{
    std::mt19937 random(1);
    {
        CImageCorrection image;
        OpenWithMaps(image, 1, random, false);
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x)
                image.offsetMap[y * image.width + x] = uint8_t(y);
        image.OffsetMapChanged();
        std::vector<uint8_t> raw(256 * 256);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = uint8_t(i % 256);
        const ReferenceWindow w = {0, 0, 256, 256, 1, 0, 0};
        std::vector<uint8_t> out(raw.size());
        ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w)));
        EXPECT_EQ(ReferenceCorrect(SensorOf(image), w, raw.data(), image.offsetMap, nullptr), out);
    }
    CImageCorrection image;
    OpenWithMaps(image, 3, random, false);
    std::fill(image.offsetMap, image.offsetMap + size_t(image.width) * image.height, 0);
    // Row r: start and end levels 255 apart at most, each slope -255..255 once, in both parities.
    for (uint32_t width : {1u, 2u, 3u, 5u, 16u, 255u, 1000u, 2047u, 2288u}) {
        for (uint32_t flags : {0u, 1u}) {
            if (flags == 1 && width != 2288)
                continue;
            const uint32_t h = 511;
            std::vector<uint8_t> raw(size_t(width + 32) * h);
            for (uint32_t r = 0; r < h; ++r) {
                const int slope = int(r) - 255;
                const uint8_t start = uint8_t(slope < 0 ? -slope : 0), end = uint8_t(slope < 0 ? 0 : slope);
                uint8_t* row = raw.data() + size_t(r) * (width + 32);
                std::fill(row, row + 10, start);
                std::fill(row + 14, row + 24, end);
                for (uint32_t k = 0; k < width; ++k)
                    row[32 + k] = uint8_t(flags == 1 ? 200 : 255 - (k * 7 + r) % 32);
            }
            const ReferenceWindow w = {0, 0, width, h, flags, 0, 0};
            std::vector<uint8_t> out(size_t(width) * h);
            ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w)));
            EXPECT_EQ(ReferenceCorrect(SensorOf(image), w, raw.data(), image.offsetMap, nullptr), out)
                << "width " << width << " flags " << flags;
        }
    }
}

TEST_F(ImageCorrection, WithoutCalibrationFile)
{
    for (int variant : {1, 2, 3}) {
        CImageCorrection image;
        ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, variant));
        EXPECT_EQ(nullptr, image.offsetMap);
        EXPECT_EQ(nullptr, image.gainMap);
        uint8_t buffer[4];
        EXPECT_EQ(KV_ERROR_NO_BUFFER, image.GetCorrectionBuffer(0, KV_CORRECT_OFFSET, buffer, sizeof buffer));
        EXPECT_EQ(KV_ERROR_NO_BUFFER, image.GetCorrectionBuffer(0, KV_CORRECT_GAIN, buffer, sizeof buffer));

        // Flags 3: a zero offset map is created, there is no gain; variants 1 and 2 pass pixels.
        std::mt19937 random(3);
        const ReferenceWindow w = {0, 0, 64, 4, 3, 0, 0};
        const std::vector<uint8_t> raw = RawFrame(image, w.width, w.height, random);
        std::vector<uint8_t> out(256);
        ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w)));
        ASSERT_NE(nullptr, image.offsetMap);
        EXPECT_EQ(nullptr, image.gainMap);
        EXPECT_EQ(KV_NO_MAP_INDEX, image.loadedOffsetIndex) << "nothing was loaded";
        const std::vector<uint8_t> zeros(size_t(image.width) * image.height, 0);
        EXPECT_EQ(ReferenceCorrect(SensorOf(image), w, raw.data(), zeros.data(), nullptr), out);
        if (variant != 3)
            EXPECT_EQ(raw, out);
        std::vector<uint8_t> map(zeros.size(), 0xEE);
        EXPECT_EQ(KV_SUCCESS, image.GetCorrectionBuffer(0, KV_CORRECT_OFFSET, map.data(), uint32_t(map.size())));
        EXPECT_EQ(zeros, map) << "the map made by the correction";
    }
}

TEST_F(ImageCorrection, ReferenceLevelsAndStages)
{
    CImageCorrection v3;
    ASSERT_EQ(KV_SUCCESS, v3.Open(kCamera, 3));
    // R0..R9 = 10,20,10,20,10,20,10,20,200,200: the 200s are dropped, start levels 10 and 20.
    std::vector<uint8_t> raw(32 + 4);
    const uint8_t refs[24] = {10, 20, 10, 20, 10, 20, 10, 20, 200, 200, 0,   0,
                              0,  0,  10, 20, 10, 20, 10, 20, 10,  20,  200, 200};
    std::copy(refs, refs + 24, raw.begin());
    raw[32] = 100, raw[33] = 100, raw[34] = 5, raw[35] = 255;
    std::vector<uint8_t> out(4, 0xEE);
    ASSERT_EQ(KV_SUCCESS, v3.CorrectData(Request(raw, out, {0, 0, 4, 1, 0, 0, 0})));
    EXPECT_EQ((std::vector<uint8_t>{90, 80, 0, 235}), out);

    // Offset stage with offset 48: a pixel at its row's reference gives 0, 100 above it 103.
    WriteMinimalFile();
    CImageCorrection withMaps;
    ASSERT_EQ(KV_SUCCESS, withMaps.Open(kCamera, 3));
    std::fill(withMaps.offsetMap, withMaps.offsetMap + size_t(withMaps.width) * withMaps.height, 48);
    withMaps.loadedOffsetIndex = 0;
    raw[32] = 10, raw[33] = 120, raw[34] = 110, raw[35] = 20;
    ASSERT_EQ(KV_SUCCESS, withMaps.CorrectData(Request(raw, out, {0, 0, 4, 1, KV_CORRECT_OFFSET, 0, 0})));
    EXPECT_EQ((std::vector<uint8_t>{0, 103, 103, 0}), out);

    // Variants 1 and 2: pixel 128 with offset 64 gives 85, 64 with 64 gives 0; gain 1024 keeps,
    // 2048 doubles up to 255; flags 2 alone applies no gain.
    CImageCorrection v1;
    ASSERT_EQ(KV_SUCCESS, v1.Open(kCamera, 1));
    std::fill(v1.offsetMap, v1.offsetMap + 1280 * 1024, 64);
    v1.OffsetMapChanged();
    std::fill(v1.gainMap, v1.gainMap + 1280 * 1024, 2048);
    v1.gainMap[1] = 1024;
    v1.loadedOffsetIndex = v1.loadedGainIndex = 0;
    const std::vector<uint8_t> pixels = {128, 128, 64, 200};
    const struct {
        uint32_t flags;
        std::vector<uint8_t> expected;
    } cases[] = {{1, {85, 85, 0, 181}}, {3, {170, 85, 0, 255}}, {2, {128, 128, 64, 200}}, {0, {128, 128, 64, 200}}};
    for (const auto& c : cases) {
        ASSERT_EQ(KV_SUCCESS, v1.CorrectData(Request(pixels, out, {0, 0, 4, 1, c.flags, 0, 0})));
        EXPECT_EQ(c.expected, out) << "flags " << c.flags;
    }
}

TEST_F(ImageCorrection, RowStageOnClassTwo)
{
    CImageCorrection v2, v1;
    ASSERT_EQ(KV_SUCCESS, v2.Open(kCamera, 2));
    ASSERT_EQ(KV_SUCCESS, v1.Open(kCamera, 1));
    const uint32_t W = 3, H = 8;
    std::vector<uint8_t> raw(W * H);
    for (uint32_t r = 0; r < H; ++r)
        for (uint32_t k = 0; k < W; ++k)
            raw[r * W + k] = uint8_t(10 * r + k + 1);
    auto run = [&](CImageCorrection& image, uint32_t repairRow, uint32_t flags, int32_t shift) {
        std::vector<uint8_t> out(W * H);
        EXPECT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, {0, 0, W, H, flags, repairRow, shift})));
        return out;
    };
    EXPECT_EQ(raw, run(v2, 1, 4, -300)) << "repair row 1 does nothing";
    EXPECT_EQ(raw, run(v2, H - 2, 4, -300)) << "repair row H-2 does nothing";
    std::vector<uint8_t> repaired = run(v2, 2, 4, 0);
    EXPECT_EQ((std::vector<uint8_t>{21, 22, 23}), std::vector<uint8_t>(repaired.begin() + 6, repaired.begin() + 9))
        << "row 2 is the mean of rows 0 and 4";
    std::vector<uint8_t> lowered = run(v2, 2, 0, -300);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 9),
              std::vector<uint8_t>(lowered.begin(), lowered.begin() + 9));
    EXPECT_EQ(std::vector<uint8_t>((H - 3) * W, 0), std::vector<uint8_t>(lowered.begin() + 9, lowered.end()));
    EXPECT_EQ(raw, run(v1, 2, 4, -300)) << "no row stage on class 1";

    // Windows of fewer than five rows have no repair row.
    for (uint32_t h : {1u, 2u, 3u, 4u}) {
        std::vector<uint8_t> out(W * h);
        ASSERT_EQ(KV_SUCCESS, v2.CorrectData(Request(raw, out, {0, 0, W, h, 4, 2, -300})));
        EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + W * h), out) << h << " rows";
    }
}

TEST_F(ImageCorrection, RefusedCallsWriteNothing)
{
    CImageCorrection image;
    ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, 2));
    std::vector<uint8_t> raw(2321 * 2, 7);
    std::vector<uint8_t> out(2321 * 2, 0xEE);
    const struct {
        const char* what;
        ReferenceWindow w;
    } cases[] = {
        {"wider than the sensor", {0, 0, 2321, 1, 0, 0, 0}},
        {"taller than the sensor", {0, 0, 1, 1729, 0, 0, 0}},
        {"reaches beyond the right edge", {1, 0, 2320, 1, 0, 0, 0}},
        {"reaches beyond the bottom", {0, 1728, 1, 1, 1, 0, 0}},
        {"left edge beyond the sensor", {0xFFFFFFFFu, 0, 2, 1, 1, 0, 0}},
        {"top edge beyond the sensor", {0, 0xFFFFFFFFu, 2, 1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KV_ERROR_INVALID_ARG, image.CorrectData(Request(raw, out, c.w))) << c.what;
        EXPECT_EQ(nullptr, image.offsetMap) << c.what << ": no map made";
    }
    KvCorrectionRequest q = Request(raw, out, {0, 0, 2, 1, 0, 0, 0});
    q.raw = nullptr;
    EXPECT_EQ(KV_ERROR_INVALID_ARG, image.CorrectData(q));
    q = Request(raw, out, {0, 0, 2, 1, 0, 0, 0});
    q.corrected = nullptr;
    EXPECT_EQ(KV_ERROR_INVALID_ARG, image.CorrectData(q));
    EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xEE), out);

    // The last pixel of the sensor is a window of its own.
    ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, {2319, 1727, 1, 1, 3, 0, 0})));
    EXPECT_EQ(7, out[0]);
}

TEST_F(ImageCorrection, OnePixelWideWindowOnVariantThreeUsesTheStartLevel)
{
    CImageCorrection image;
    ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, 3));
    std::vector<uint8_t> raw(33 * 2, 0);
    std::fill(raw.begin(), raw.begin() + 10, 30);      // row 0 start levels 30
    std::fill(raw.begin() + 14, raw.begin() + 24, 90); // end levels 90
    raw[32] = 100;
    std::fill(raw.begin() + 33, raw.begin() + 43, 5);
    raw[65] = 4;
    std::vector<uint8_t> out(2, 0xEE);
    ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, {100, 0, 1, 2, 0, 0, 0})));
    EXPECT_EQ((std::vector<uint8_t>{70, 0}), out);
}

TEST_F(ImageCorrection, MapsAreReadOnlyWhenTheIndexChanges)
{
    // Offset items of 4 bytes fill the start of the map; item i holds 10 * i + 1 ...
    Write(kCamera,
          CalibrationWriter()
              .Record(1, 8, 4, 8, CalibrationWriter::Items(8, 4, [](uint32_t k, uint32_t i) { return 10 * k + i + 1; }))
              .Record(2, 2, 8, 16, CalibrationWriter::Words({2048, 1024, 512, 0, 1024, 1024, 1024, 1024})));
    CImageCorrection image;
    ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, 1));
    const std::vector<uint8_t> raw(4, 200);
    std::vector<uint8_t> out(4);
    auto correct = [&](uint32_t offsetIndex, uint32_t gainIndex, uint32_t flags) {
        const unsigned before = FileOpens();
        EXPECT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, {0, 0, 4, 1, flags, 0, 0}, offsetIndex, gainIndex)));
        return FileOpens() - before;
    };
    EXPECT_EQ(1u, correct(5, 0, 1));
    EXPECT_EQ(51, image.offsetMap[0]);
    EXPECT_EQ(0u, correct(5, 0, 1)) << "5 then 5: one read";
    EXPECT_EQ(1u, correct(6, 0, 1));
    EXPECT_EQ(1u, correct(5, 0, 1)) << "5, 6, 5: three reads";
    EXPECT_EQ(0u, correct(5, 7, 2)) << "flags 2 alone loads no gain map";
    EXPECT_EQ(KV_NO_MAP_INDEX, image.loadedGainIndex);
    EXPECT_EQ(1u, correct(5, 0, 3));
    EXPECT_EQ((std::vector<uint8_t>{255, 185, 92, 0}), out);

    // A load that finds nothing records the index all the same; the map keeps its contents.
    EXPECT_EQ(1u, correct(9, 0, 1));
    EXPECT_EQ(9u, image.loadedOffsetIndex);
    EXPECT_EQ(51, image.offsetMap[0]);
    EXPECT_EQ(0u, correct(9, 0, 1));

    // KvImageGetCorrectionBuffer: the offset map takes precedence; a short buffer reads nothing.
    std::vector<uint8_t> map(1280 * 1024 + 1, 0xEE);
    unsigned before = FileOpens();
    EXPECT_EQ(KV_ERROR_BUFFER_TOO_SMALL, image.GetCorrectionBuffer(2, 3, map.data(), 1280 * 1024 - 1));
    EXPECT_EQ(before, FileOpens());
    EXPECT_EQ(0xEE, map[0]);
    EXPECT_EQ(KV_SUCCESS, image.GetCorrectionBuffer(2, 3, map.data(), 1280 * 1024));
    EXPECT_EQ(before + 1, FileOpens());
    EXPECT_EQ((std::vector<uint8_t>{21, 22, 23, 24, 0, 0xEE}),
              (std::vector<uint8_t>{map[0], map[1], map[2], map[3], map[4], map[1280 * 1024]}));
    std::vector<uint8_t> gain(1280 * 1024 * 2);
    EXPECT_EQ(KV_SUCCESS, image.GetCorrectionBuffer(1, KV_CORRECT_GAIN, gain.data(), uint32_t(gain.size())));
    EXPECT_EQ(1u, image.loadedGainIndex);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x04}), std::vector<uint8_t>(gain.begin(), gain.begin() + 2));
    EXPECT_EQ(KV_ERROR_INVALID_ARG,
              image.GetCorrectionBuffer(0, KV_CORRECT_REPAIR_ROW, gain.data(), uint32_t(gain.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, image.GetCorrectionBuffer(0, KV_CORRECT_OFFSET, nullptr, uint32_t(gain.size())));
}

TEST_F(ImageCorrection, OpenWithoutRecordsOrWithWrongMagicHasNoMaps)
{
    for (const CalibrationWriter& file : {CalibrationWriter(), CalibrationWriter("ZOR-CCFX").Record(1, 1, 1, 8, {1})}) {
        Write(kCamera, file);
        CImageCorrection image;
        ASSERT_EQ(KV_SUCCESS, image.Open(kCamera, 2));
        EXPECT_EQ(nullptr, image.offsetMap);
        EXPECT_EQ(nullptr, image.gainMap);
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_COUNTS_ALLOCATIONS 1
#endif
#endif

#if defined(KV_TEST_COUNTS_ALLOCATIONS)
} // namespace

#include <sanitizer/allocator_interface.h>

namespace {

size_t g_largeAllocations = 0;

void CountLargeAllocation(const volatile void*, size_t size)
{
    if (size >= 64 * 1024)
        ++g_largeAllocations;
}

void IgnoreFree(const volatile void*) {}

// Once the maps of the requested indices are in place, corrections allocate nothing large and
// read no file, in every variant and with every flag.
TEST_F(ImageCorrection, RepeatedCorrectionsAllocateNothingLargeAndReadNoFile)
{
    ASSERT_NE(0, __sanitizer_install_malloc_and_free_hooks(CountLargeAllocation, IgnoreFree));
    std::mt19937 random(9);
    for (int variant : {1, 2, 3}) {
        CImageCorrection image;
        OpenWithMaps(image, variant, random, false);
        const ReferenceWindow whole = {0, 0, image.width, image.height, 0, image.height / 2, -10};
        const std::vector<uint8_t> raw = RawFrame(image, whole.width, whole.height, random);
        std::vector<uint8_t> out(size_t(whole.width) * whole.height);
        for (uint32_t flags = 0; flags < 8; ++flags) {
            ReferenceWindow w = whole;
            w.flags = flags;
            ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w))); // may prepare helpers
            const size_t allocations = g_largeAllocations;
            const unsigned lookups = FileOpens();
            for (int repeat = 0; repeat < 3; ++repeat)
                ASSERT_EQ(KV_SUCCESS, image.CorrectData(Request(raw, out, w)));
            EXPECT_EQ(allocations, g_largeAllocations) << "variant " << variant << " flags " << flags;
            EXPECT_EQ(lookups, FileOpens()) << "variant " << variant << " flags " << flags;
        }
    }
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_GT(g_largeAllocations, 0u) << "the hook saw the maps and the variant-3 slope table being made";
}
#endif

} // namespace
