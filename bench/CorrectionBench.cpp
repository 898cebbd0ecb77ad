// Full-sensor corrections of variants 1, 2 and 3 with flags 0, 1, 3 and 7, each next to a
// streaming baseline: the least memory work any correct implementation does for the case (read
// the raw window and the map bytes the case uses, write the output). BenchMain prints the ratios.
#include "BenchCalibrationFile.h"
#include "KvImageCorrection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kCamera = 77;

// One correction object per variant with random maps, recorded as items 0 so that no
// correction reloads them; raw frames and outputs of the full sensor.
struct VariantSetup {
    CImageCorrection image;
    std::vector<uint8_t> raw, out;
};

VariantSetup& Setup(int variant)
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

void SetPixelCounters(benchmark::State& state, const CImageCorrection& image)
{
    const double pixels = double(image.width) * image.height;
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}

void BM_Correct(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const uint32_t flags = uint32_t(state.range(1));
    VariantSetup& s = Setup(variant);
    const KvCorrectionRequest request = {s.raw.data(), s.out.data(), 0, 0, s.image.height / 2, 0, 0,
                                         s.image.width, s.image.height, flags, flags & KV_CORRECT_REPAIR_ROW ? -10 : 0};
    for (auto _ : state) {
        if (s.image.CorrectData(request) != KV_SUCCESS)
            state.SkipWithError("correction failed");
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    SetPixelCounters(state, s.image);
}

// Reads every raw byte and the map bytes of the case once, writes every output byte once.
void BM_Baseline(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const uint32_t flags = uint32_t(state.range(1));
    VariantSetup& s = Setup(variant);
    const uint32_t w = s.image.width, h = s.image.height, refs = s.image.referenceColumns;
    const bool offset = flags & KV_CORRECT_OFFSET, gain = offset && (flags & KV_CORRECT_GAIN);
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    SetPixelCounters(state, s.image);
}

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Each case's baseline is registered, and so runs, right before its correction: the machine is
// shared, and measurements taken together see it in the same state. Other work on the machine
// only ever adds time, so with repetitions the fastest one is the least disturbed figure.
const bool registered = [] {
    for (int variant : {1, 2, 3})
        for (int flags : {0, 1, 3, 7})
            for (auto function : {BM_Baseline, BM_Correct})
                benchmark::RegisterBenchmark(function == BM_Baseline ? "BM_Baseline" : "BM_Correct", function)
                    ->Args({variant, flags})
                    ->ArgNames({"variant", "flags"})
                    ->ComputeStatistics("min", Fastest);
    return true;
}();

} // namespace
