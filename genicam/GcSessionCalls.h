// The register map's driver calls on the library's own camera session: the session operations
// the driver's exports run once their arguments have passed.
#pragma once

#include "CCamera.h"
#include "GcCallerPort.h"
#include "GcCameraCalls.h"

class GcSessionCalls : public GcCameraCalls {
public:
    GcSessionCalls(CCamera& camera, GcCallerPort& port) : m_camera(camera), m_port(port) {}
    KvStatus GetParameterAttribute(uint32_t id, uint32_t* minimum, uint32_t* maximum) override
    {
        return m_camera.GetParameterAttribute(id, minimum, maximum);
    }
    KvStatus GetParameter(uint32_t id, void* value) override { return m_camera.GetParameter(id, value, nullptr); }
    KvStatus SetParameter(int32_t id, uint32_t value, uint32_t valueHigh) override
    {
        return m_camera.SetParameter(id, value, valueHigh);
    }
    KvStatus SendCommand(int32_t command) override { return m_camera.SendCommand(command); }
    KvStatus GetCameraInfo(int32_t item, int32_t* value) override
    {
        int32_t second = 0;
        return m_camera.GetCameraInfo(item, value, &second);
    }
    KvStatus GetStatus(int32_t* status) override { return m_camera.GetStatus(status); }
    int32_t TakeLineStatus() override { return m_port.TakeLineStatus(); }

private:
    CCamera& m_camera;
    GcCallerPort& m_port;
};
