/*
 * Holds per-class constants and built-in bias voltages, and hands both out by reference. The
 * voltages are written as one row per bias line with four gain columns, and a template turns each
 * table into a set indexed by gain first, then row. Both lookups treat any class but 1 as class 2,
 * so they have no failure result.
 */
#include "KvSensorClass.h"

#include <cstddef>

namespace {

const KvSensorClassInfo kClass1 = {10, 3300, 5000, 1900, 2000, 100000, 0, 8, 16, 2};
const KvSensorClassInfo kClass2 = {16, 5000, 5000, 5000, 10000, 50000, 802, 19, 12, 4};

struct BiasRow {
    const char* label;
    uint32_t millivolts[KV_GAIN_COUNT];
};

// The sensor makers' recommended bias voltages, per Gain column.
const BiasRow kClass1Rows[] = {
    {"V ref 1", {800, 560, 400, 280}},
    {"V ref 2", {650, 650, 650, 650}},
    {"V ref 3", {2200, 2200, 2200, 2200}},
    {"V ref 1/4", {200, 150, 100, 70}},
    {"V ln 1", {800, 800, 800, 800}},
    {"V ln 2", {900, 900, 900, 900}},
    {"V lp", {1920, 1920, 1920, 1920}},
    {"V clmp 3", {0, 0, 0, 0}},
    {"V test", {0, 0, 0, 0}},
    {"V pixel", {2800, 2800, 2800, 2800}},
    {"V ref 3O", {1700, 1700, 1700, 1700}},
};

const BiasRow kClass2Rows[] = {
    {"V adh", {1000, 710, 500, 375}},
    {"V ad2", {600, 600, 600, 600}},
    {"V ln", {500, 500, 500, 500}},
    {"V txhi", {0, 0, 0, 0}},
    {"V rsth", {4000, 4000, 4000, 4000}},
    {"V lo", {0, 0, 0, 0}},
    {"V lp", {1500, 1500, 1500, 1500}},
    {"V ln2", {1000, 1000, 1000, 1000}},
    {"V cas", {0, 0, 0, 0}},
    {"V mux1", {1000, 1000, 1000, 1000}},
    {"V mux2", {900, 900, 900, 900}},
    {"V ref", {1200, 1200, 1200, 1200}},
    {"V off", {450, 440, 430, 420}},
    {"V dac", {500, 500, 500, 500}},
    {"V pix", {2700, 2700, 2700, 2700}},
    {"V dd", {2700, 2700, 2700, 2700}},
};

template <size_t N>
constexpr DefaultBiasSet KvBuildBiasSet(const BiasRow (&rows)[N], uint32_t fullScale)
{
    static_assert(N <= KV_BIAS_ROWS, "a bias set has 20 rows");
    DefaultBiasSet set{};
    for (int gain = 0; gain < KV_GAIN_COUNT; ++gain) {
        for (size_t row = 0; row < N; ++row) {
            DefaultBiasValue& v = set.value[gain][row];
            // Stops one byte short of the label's size, so the last byte stays zero and a longer
            // name is cut but still terminated.
            for (size_t i = 0; rows[row].label[i] != '\0' && i + 1 < sizeof v.label; ++i)
                v.label[i] = rows[row].label[i];
            v.fullScale = fullScale;
            v.defaultValue = rows[row].millivolts[gain];
        }
    }
    return set;
}

const DefaultBiasSet kClass1Set = KvBuildBiasSet(kClass1Rows, 3300);
const DefaultBiasSet kClass2Set = KvBuildBiasSet(kClass2Rows, 5000);

} // namespace

const KvSensorClassInfo& KvSensorClass(uint32_t sensorClass)
{
    return sensorClass == 1 ? kClass1 : kClass2;
}

const DefaultBiasSet& KvDefaultBiasSet(uint32_t sensorClass)
{
    return sensorClass == 1 ? kClass1Set : kClass2Set;
}
