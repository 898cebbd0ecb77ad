// The PNG writer's compression level and row filter on camera-like frames: a full variant-2 frame
// (2320 x 1728) of a lit scene as a correction leaves it (a smooth illumination, objects with
// edges, a dark background) with the sensor's noise, at two noise levels. Prints the time per
// frame and the file's size against the raw bytes; the export's default is chosen from these.
#include "PngWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2320, kHeight = 1728;

// noise: the standard deviation of the sensor's noise, in grey levels.
std::vector<uint8_t> SceneFrame(double noise)
{
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0.0, noise);
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const double dx = (x - kWidth / 2.0) / kWidth, dy = (y - kHeight / 2.0) / kHeight;
            double level = 90.0 * (1.0 - 1.2 * (dx * dx + dy * dy)); // lens falloff
            if ((x / 290 + y / 216) % 3 == 0)                         // objects with sharp edges
                level += 70.0 + 30.0 * std::sin(x / 40.0) * std::cos(y / 55.0);
            if (x < kWidth / 8)
                level = 4.0; // a dark part of the scene
            frame[size_t(y) * kWidth + x] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, level + grain(random)))));
        }
    return frame;
}

const std::vector<uint8_t>& Frame(int noisy)
{
    static const std::vector<uint8_t> frames[2] = {SceneFrame(2.0), SceneFrame(6.0)};
    return frames[noisy];
}

void BM_PngFrame(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = Frame(int(state.range(0)));
    PngEncoding encoding;
    encoding.level = int(state.range(1));
    encoding.filter = PngFilter(state.range(2));
    encoding.matching = PngMatching(state.range(3));
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state) {
        if (!EncodeGreyPng(frame.data(), kWidth, kHeight, &png, &error, encoding))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["size_pct"] = 100.0 * double(png.size()) / double(frame.size());
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// noisy 0/1, zlib level, filter (PngFilter: 0 adaptive, 1 none, 2 sub, 3 up, 4 paeth), matching
// (PngMatching: 0 repeats, 1 runs, 2 none)
BENCHMARK(BM_PngFrame)
    ->ArgNames({"noisy", "level", "filter", "matching"})
    ->ArgsProduct({{0, 1}, {1, 3, 6, 9}, {0, 2, 3, 4}, {0}})
    ->ArgsProduct({{0, 1}, {1}, {0, 2, 3, 4}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

} // namespace
