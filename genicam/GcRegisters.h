// Reads and writes of the library's registers on an open camera: each is the driver call the
// feature table names, so a register write sends exactly what KvSetParameter or KvSendCommand
// sends, and nothing when they or the map refuse the value.
#pragma once

#include "GcCameraCalls.h"
#include "GcFeatureMap.h"

#include <cstdint>

// One register of the map per call: address its first byte and size its width exactly.
// Results: 0, CLP_ERR_INVALID_ADDRESS (not one register of the map), CL_ERR_INVALID_PTR,
// CLP_ERR_NOT_AVAILABLE (a value the driver cannot give now), CL_ERR_TIMEOUT or
// CLP_ERR_SERIAL_FAILED (the line failed: nothing is returned), CLP_ERR_DRIVER_FAILED.
int32_t GcReadRegister(GcCameraCalls& camera, uint64_t address, uint8_t* buffer, uint64_t size);
// Whether the write would be taken, without sending anything: 0, CLP_ERR_INVALID_ADDRESS,
// CL_ERR_INVALID_PTR, CLP_ERR_READ_ONLY, CLP_ERR_VALUE_REFUSED (outside the feature's present
// range as its minimum and maximum registers give it, which keep the region, the period and the
// exposure what the driver accepts), or a status of the limits' reads.
int32_t GcCheckRegisterWrite(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size);
// The check, then the write: the results of the check (nothing is sent when it refuses), then
// CL_ERR_TIMEOUT or CLP_ERR_SERIAL_FAILED when the line failed while the setting was sent.
int32_t GcWriteRegister(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size);
