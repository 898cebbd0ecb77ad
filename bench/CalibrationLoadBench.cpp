// Loading a full-sensor 10-bit packed gain map (2320 x 1728 values, 5 MB packed, 8 MB expanded)
// from a calibration file, and the expansion alone; throughput counts the expanded bytes.
#include "BenchCalibrationFile.h"
#include "KvCalibrationStore.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t kCamera = 2320;
constexpr uint32_t kValues = 2320 * 1728;

std::vector<uint16_t> RandomGains()
{
    std::mt19937 random(10);
    std::vector<uint16_t> values(kValues);
    for (auto& v : values)
        v = uint16_t(random() & 1023);
    return values;
}

void BM_LoadPackedGainMap(benchmark::State& state)
{
    static BenchCalibrationDirectory directory;
    const std::vector<uint16_t> values = RandomGains();
    directory.Write(kCamera,
                    CalibrationWriter().Record(2, 1, kValues / 4 * 5, 10, CalibrationWriter::Packed(values, 10)));
    std::vector<uint16_t> map(kValues);
    for (auto _ : state) {
        if (LoadCalibrationItem(kCamera, 2, 0, kValues * 2, map.data()) != 1)
            state.SkipWithError("load failed");
        benchmark::ClobberMemory();
    }
    if (map != values)
        state.SkipWithError("expanded map differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 2);
}

void BM_UnpackPixels10(benchmark::State& state)
{
    const std::vector<uint8_t> packed = CalibrationWriter::Packed(RandomGains(), 10);
    std::vector<uint16_t> map(kValues);
    for (auto _ : state) {
        UnpackPixels(packed.data(), map.data(), int(kValues), 10);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 2);
}

BENCHMARK(BM_LoadPackedGainMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackPixels10)->Unit(benchmark::kMillisecond);

} // namespace
