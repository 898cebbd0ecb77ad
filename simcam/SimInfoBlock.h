// The information block a simulated camera carries in its EEPROM, built from its configuration.
#pragma once

#include "SimConfig.h"

#include <cstdint>

// Offsets of the block's fields (little-endian).
constexpr uint32_t INFO_BLOCK_LENGTH = 0x00;
constexpr uint32_t INFO_SIGNATURE = 0x02;
constexpr uint32_t INFO_CAMERA_NUMBER = 0x08;
constexpr uint32_t INFO_MODEL_CODE = 0x0C;
constexpr uint32_t INFO_HARDWARE_REVISION = 0x0E;
constexpr uint32_t INFO_CONFIG_CODE = 0x12;
constexpr uint32_t INFO_SENSOR_TYPE = 0x14;
constexpr uint32_t INFO_BIAS = 0x18; // 4 columns of 20 16-bit values
constexpr uint32_t INFO_CLOCK_10KHZ = 0xB8;
constexpr uint32_t INFO_ROW_OVERHEAD = 0xBA;
constexpr uint32_t INFO_ROW_CLOCKS = 0xBC;
constexpr uint32_t INFO_CLOCKS_PER_TICK = 0xC2;
constexpr uint32_t INFO_CLASS1_TIMING = 0xC6;
constexpr uint32_t INFO_LIVE_REG2 = 0xD4;
constexpr uint32_t INFO_LIVE_REG3 = 0xD6;

void SimBuildInfoBlock(const SimCameraConfig& camera, uint8_t (&block)[512]);
