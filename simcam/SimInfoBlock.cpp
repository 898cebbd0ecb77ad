/*
 * Fills a 512-byte EEPROM image from a camera's configuration, each multi-byte number low byte
 * first whatever the byte order of the host.
 */
#include "SimInfoBlock.h"

#include <cstring>

namespace {

void Put16(uint8_t* block, uint32_t offset, uint16_t value)
{
    block[offset] = static_cast<uint8_t>(value);
    block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

void SimBuildInfoBlock(const SimCameraConfig& camera, uint8_t (&block)[512])
{
    // Bytes that no field covers stay zero. The parameter is a reference to an array, so sizeof
    // gives 512 and not the size of a pointer.
    std::memset(block, 0, sizeof block);
    Put16(block, INFO_BLOCK_LENGTH, camera.blockLength);
    std::memcpy(block + INFO_SIGNATURE, "VINF", 5);
    Put16(block, INFO_CAMERA_NUMBER, static_cast<uint16_t>(camera.cameraNumber));
    Put16(block, INFO_CAMERA_NUMBER + 2, static_cast<uint16_t>(camera.cameraNumber >> 16));
    block[INFO_MODEL_CODE] = camera.modelCode;
    Put16(block, INFO_HARDWARE_REVISION, camera.hardwareRevision);
    Put16(block, INFO_CONFIG_CODE, camera.configCode);
    Put16(block, INFO_SENSOR_TYPE, camera.sensorType);
    // A gain column takes 0x28 bytes, 20 values of 2 bytes, so gain 2, row 3 lands at 0x18 + 0x50
    // + 6 = 0x6E.
    for (int gain = 0; gain < 4; ++gain)
        for (int row = 0; row < 20; ++row)
            Put16(block, INFO_BIAS + 0x28 * gain + 2 * row, camera.bias[gain][row]);
    Put16(block, INFO_CLOCK_10KHZ, camera.clockFreq10k);
    Put16(block, INFO_ROW_OVERHEAD, camera.rowOverhead);
    Put16(block, INFO_ROW_CLOCKS, camera.rowClocks);
    Put16(block, INFO_CLOCKS_PER_TICK, camera.clocksPerTick);
    for (int i = 0; i < 3; ++i)
        Put16(block, INFO_CLASS1_TIMING + 2 * i, camera.class1Timing[i]);
    Put16(block, INFO_LIVE_REG3, camera.firmwareVersion);
}
