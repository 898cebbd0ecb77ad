// Reads and writes of the library's registers on an open camera: each is the driver call the
// feature table names, so a register write sends exactly what KvSetParameter or KvSendCommand
// sends, and nothing when they refuse the value.
#pragma once

#include "GcCameraCalls.h"
#include "GcFeatureMap.h"

#include <cstdint>

// One register of the map per call: address its first byte and size its width exactly.
// Results: 0, CLP_ERR_INVALID_ADDRESS (not one register of the map), CL_ERR_INVALID_PTR,
// CLP_ERR_NOT_AVAILABLE (a value the driver cannot give now).
int32_t GcReadRegister(GcCameraCalls& camera, uint64_t address, uint8_t* buffer, uint64_t size);
// Results: 0, CLP_ERR_INVALID_ADDRESS, CL_ERR_INVALID_PTR, CLP_ERR_READ_ONLY,
// CLP_ERR_VALUE_REFUSED (outside the feature's range as the driver checks it: nothing is sent).
int32_t GcWriteRegister(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size);
