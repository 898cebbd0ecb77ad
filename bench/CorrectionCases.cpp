#include "CorrectionCases.h"

#include "BenchCalibrationFile.h"
#include "KvCorrectionRows.h"
#include "StreamingBaseline.h"

#include <cstdlib>
#include <random>

namespace {

constexpr uint32_t kCamera = 77;

// Streamed cases: four cameras' handles, and raw frames (and as many outputs) of at least this
// many bytes in all: four times this processor family's largest last-level cache of 32 MB, so that
// no frame is still cached when its turn comes again.
constexpr size_t kStreamedHandles = 4;
constexpr size_t kStreamedRawBytes = size_t(128) << 20;

BenchCalibrationDirectory& Directory()
{
    static BenchCalibrationDirectory directory;
    return directory;
}

std::unique_ptr<CImageCorrection> OpenHandle(int variant, std::mt19937& random)
{
    std::unique_ptr<CImageCorrection> image(new CImageCorrection);
    if (image->Open(kCamera, variant) != KV_SUCCESS || image->offsetMap == nullptr)
        std::abort();
    const size_t pixels = size_t(image->width) * image->height;
    for (size_t i = 0; i < pixels; ++i) {
        image->offsetMap[i] = uint8_t(random() % 64); // offsets below 64, as dark offsets are
        image->gainMap[i] = uint16_t(768 + random() % 512);
    }
    image->OffsetMapChanged();
    image->loadedOffsetIndex = 0;
    image->loadedGainIndex = 0;
    return image;
}

// Random pixels; reference columns as a sensor's dark columns give them: a dark level with a
// little noise.
std::vector<uint8_t> RawFrame(const CImageCorrection& image, std::mt19937& random)
{
    const uint32_t stride = image.width + image.referenceColumns;
    std::vector<uint8_t> raw(size_t(stride) * image.height);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i % stride < image.referenceColumns ? 14 + random() % 6 : random());
    return raw;
}

std::unique_ptr<CaseSetup> MakeSetup(const CorrectionCase& c)
{
    Directory().Write(kCamera, CalibrationWriter().Record(4, 1, 1, 8, {0})); // any record gives maps
    std::unique_ptr<CaseSetup> setup(new CaseSetup);
    std::mt19937 random{uint32_t(c.variant)};
    for (size_t i = 0; i < (c.streamed ? kStreamedHandles : 1); ++i)
        setup->handles.push_back(OpenHandle(c.variant, random));
    const CImageCorrection& image = setup->Geometry();
    const size_t frameBytes = size_t(image.width + image.referenceColumns) * image.height;
    const size_t frames = c.streamed ? (kStreamedRawBytes + frameBytes - 1) / frameBytes : 1;
    for (size_t i = 0; i < frames; ++i) {
        setup->raw.push_back(RawFrame(image, random));
        setup->out.emplace_back(size_t(image.width) * image.height);
    }
    return setup;
}

// The handle and frame of the next call, and the turn moved on.
struct Turn {
    CImageCorrection& image;
    const std::vector<uint8_t>& raw;
    std::vector<uint8_t>& out;
};

Turn NextTurn(CaseSetup& s)
{
    Turn turn = {*s.handles[s.nextHandle], s.raw[s.nextFrame], s.out[s.nextFrame]};
    s.nextHandle = (s.nextHandle + 1) % s.handles.size();
    s.nextFrame = (s.nextFrame + 1) % s.raw.size();
    return turn;
}

} // namespace

const std::vector<CorrectionCase>& CorrectionCases()
{
    static const std::vector<CorrectionCase> cases = [] {
        std::vector<CorrectionCase> list;
        for (bool streamed : {false, true})
            for (int variant : {1, 2, 3})
                for (uint32_t flags : {0u, 1u, 3u, 7u})
                    list.push_back({variant, flags, streamed});
        return list;
    }();
    return cases;
}

CaseSetup& SetupOf(const CorrectionCase& c)
{
    static std::unique_ptr<CaseSetup> inCache[4];
    static std::unique_ptr<CaseSetup> streamed;
    static int streamedVariant = 0;
    if (!c.streamed) {
        if (!inCache[c.variant])
            inCache[c.variant] = MakeSetup(c);
        return *inCache[c.variant];
    }
    if (!streamed || streamedVariant != c.variant) {
        streamed.reset(); // the previous variant's hundreds of MB first
        streamed = MakeSetup(c);
        streamedVariant = c.variant;
    }
    return *streamed;
}

KvStatus RunCorrection(CaseSetup& s, uint32_t flags)
{
    const Turn turn = NextTurn(s);
    const KvCorrectionRequest request = {turn.raw.data(),
                                         turn.out.data(),
                                         0,
                                         0,
                                         turn.image.height / 2,
                                         0,
                                         0,
                                         turn.image.width,
                                         turn.image.height,
                                         flags,
                                         flags & KV_CORRECT_REPAIR_ROW ? -10 : 0};
    return turn.image.CorrectData(request);
}

void RunBaseline(CaseSetup& s, uint32_t flags)
{
    const Turn turn = NextTurn(s);
    const bool offset = flags & KV_CORRECT_OFFSET, gain = offset && (flags & KV_CORRECT_GAIN);
    StreamBaseline(KvRowsCopyInUse(), {turn.raw.data(), turn.image.referenceColumns,
                                       offset ? turn.image.offsetMap : nullptr, gain ? turn.image.gainMap : nullptr,
                                       turn.out.data(), turn.image.width, turn.image.height});
}

const char* BaselineWidthName()
{
    return KvRowsCopyInUse() == KvRowsCopy::Avx512 ? "64-byte" : (KvRowsCopyInUse() == KvRowsCopy::Avx2 ? "32-byte" : "scalar");
}
