// The driver calls the register map makes, as one interface: the CLProtocol library serves them
// from its own camera session (GcSessionCalls), kvtool from the driver's exports on a camera
// handle. Either way a register read or write runs exactly the driver call the table names.
#pragma once

#include "Kvcore.h"

#include <cstdint>

class GcCameraCalls {
public:
    virtual ~GcCameraCalls() = default;
    virtual KvStatus GetParameterAttribute(uint32_t id, uint32_t* minimum, uint32_t* maximum) = 0;
    virtual KvStatus GetParameter(uint32_t id, void* value) = 0;
    virtual KvStatus SetParameter(int32_t id, uint32_t value, uint32_t valueHigh) = 0;
    virtual KvStatus SendCommand(int32_t command) = 0;
    virtual KvStatus GetCameraInfo(int32_t item, int32_t* value) = 0;
    virtual KvStatus GetStatus(int32_t* status) = 0;
    // The first failed status of the serial line since the last call (0: none), where the line
    // is at hand; the driver's session carries on past a failed write, the register map reports it.
    virtual int32_t TakeLineStatus() { return 0; }
};
