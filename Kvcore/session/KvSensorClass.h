// What the sensor class (1: 1280 x 1024, 2: 1728 rows) selects: defaults, limits, the bias DAC
// scale and the built-in bias voltages for cameras whose information block carries none.
#ifndef KV_SENSOR_CLASS_H
#define KV_SENSOR_CLASS_H

#include <cstdint>

struct KvSensorClassInfo {
    uint32_t biasChannels;        // bias rows loaded into the DACs (rows 0 .. biasChannels - 1)
    uint32_t dacFullScale;        // bias DAC full scale in millivolts
    uint32_t dacFullScaleRevised; // the same for a hardwareRevision above 1
    uint32_t exposureDefault;     // microseconds
    uint32_t periodDefault;       // microseconds
    uint32_t periodMaximum;       // microseconds
    uint32_t sensorSetupWord;     // streamed by the class-2 sensor set-up
    uint32_t rowMaskFirmware;     // first firmware version that can take a row mask
    uint32_t modeIndexMaximum;    // range of the read-only ModeIndex
    uint32_t modeGroupMaximum;    // range of the read-only ModeGroup
};

// Class 1 for sensorClass 1, class 2 for anything else (discovery gives only 1 or 2).
const KvSensorClassInfo& KvSensorClass(uint32_t sensorClass);

// One row of a built-in bias set; only defaultValue is used, the label and full scale document it.
struct DefaultBiasValue {
    char label[24];        // zero-padded; empty for rows without a bias line
    uint32_t fullScale;    // millivolts
    uint32_t defaultValue; // millivolts
};

enum { KV_GAIN_COUNT = 4, KV_BIAS_ROWS = 20 };

// Four columns (Gain 0 to 3) of 20 rows.
struct DefaultBiasSet {
    DefaultBiasValue value[KV_GAIN_COUNT][KV_BIAS_ROWS];
};

const DefaultBiasSet& KvDefaultBiasSet(uint32_t sensorClass);

#endif
