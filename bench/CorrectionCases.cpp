#include "CorrectionCases.h"

#include "BenchCalibrationFile.h"

#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr uint32_t kCamera = 77;

} // namespace

const std::vector<CorrectionCase>& CorrectionCases()
{
    static const std::vector<CorrectionCase> cases = [] {
        std::vector<CorrectionCase> list;
        for (int variant : {1, 2, 3})
            for (uint32_t flags : {0u, 1u, 3u, 7u})
                list.push_back({variant, flags});
        return list;
    }();
    return cases;
}

VariantSetup& CorrectionSetup(int variant)
{
    static BenchCalibrationDirectory directory;
    static std::unique_ptr<VariantSetup> setups[4];
    if (!setups[variant]) {
        directory.Write(kCamera, CalibrationWriter().Record(4, 1, 1, 8, {0})); // any record gives maps
        setups[variant].reset(new VariantSetup);
        VariantSetup& s = *setups[variant];
        if (s.image.Open(kCamera, variant) != KV_SUCCESS || s.image.offsetMap == nullptr)
            std::abort();
        std::mt19937 random{uint32_t(variant)};
        const size_t pixels = size_t(s.image.width) * s.image.height;
        for (size_t i = 0; i < pixels; ++i) {
            s.image.offsetMap[i] = uint8_t(random() % 64);
            s.image.gainMap[i] = uint16_t(768 + random() % 512);
        }
        s.image.OffsetMapChanged();
        s.image.loadedOffsetIndex = 0;
        s.image.loadedGainIndex = 0;
        // Random pixels; reference columns as a sensor's dark columns give them: a dark level with
        // a little noise.
        const uint32_t stride = s.image.width + s.image.referenceColumns;
        s.raw.resize(size_t(stride) * s.image.height);
        for (size_t i = 0; i < s.raw.size(); ++i)
            s.raw[i] = uint8_t(i % stride < s.image.referenceColumns ? 14 + random() % 6 : random());
        s.out.resize(pixels);
    }
    return *setups[variant];
}

KvStatus RunCorrection(VariantSetup& s, uint32_t flags)
{
    const KvCorrectionRequest request = {s.raw.data(),
                                         s.out.data(),
                                         0,
                                         0,
                                         s.image.height / 2,
                                         0,
                                         0,
                                         s.image.width,
                                         s.image.height,
                                         flags,
                                         flags & KV_CORRECT_REPAIR_ROW ? -10 : 0};
    return s.image.CorrectData(request);
}

void RunBaseline(VariantSetup& s, uint32_t flags)
{
    const uint32_t w = s.image.width, h = s.image.height, refs = s.image.referenceColumns;
    const bool offset = flags & KV_CORRECT_OFFSET, gain = offset && (flags & KV_CORRECT_GAIN);
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* rawRow = s.raw.data() + size_t(r) * (w + refs);
        const uint8_t* src = rawRow + refs;
        const uint8_t* off = s.image.offsetMap + size_t(r) * w;
        const uint16_t* g = s.image.gainMap + size_t(r) * w;
        uint8_t* dst = s.out.data() + size_t(r) * w;
        uint8_t reference = 0;
        for (uint32_t k = 0; k < refs; ++k)
            reference = uint8_t(reference ^ rawRow[k]);
        if (gain)
            for (uint32_t k = 0; k < w; ++k)
                dst[k] = uint8_t(src[k] ^ off[k] ^ g[k] ^ reference);
        else if (offset)
            for (uint32_t k = 0; k < w; ++k)
                dst[k] = uint8_t(src[k] ^ off[k] ^ reference);
        else
            for (uint32_t k = 0; k < w; ++k)
                dst[k] = uint8_t(src[k] ^ reference);
    }
}
