#include "KvPortProbe.h"

#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "KnownSerialDlls.h"
#include "Kvcore.h"

#include <cstring>

int32_t ProbePort(CCLPort& port, hSerRef serialRef, uint32_t portIndex, const char* dllFileName,
                  KvCameraDescriptor* descriptor)
{
    uint8_t info[CL_INFO_BLOCK_SIZE] = {};
    if (port.ReadInfoBlock(serialRef, info) != CL_PORT_OK)
        return CL_PORT_FAILED;

    KvCameraDescriptor& d = *descriptor;
    d.structSize = KV_CAMERA_DESCRIPTOR_SIZE;
    d.isOpen = 0;
    d.cameraKey = static_cast<uint32_t>(GetKeyBase(dllFileName)) + portIndex;
    d.grabberTag = static_cast<uint32_t>(GetGrabberTag(dllFileName));
    if (ClGetLe16(info + CL_INFO_SENSOR_TYPE_OFFSET) == CL_SENSOR_TYPE_CLASS1) {
        d.sensorClass = 1;
        d.sensorVariant = 1;
        d.width = 1280;
        d.height = 1024;
        d.class1Flag = 1;
    } else {
        d.sensorClass = 2;
        d.height = 1728;
        d.class1Flag = 0;
        const bool revised = ClGetLe16(info + CL_INFO_HARDWARE_REVISION_OFFSET) != 0;
        d.sensorVariant = revised ? 3 : 2;
        d.width = revised ? 2288 : 2320;
    }
    d.configCode = ClGetLe16(info + CL_INFO_CONFIG_CODE_OFFSET);
    d.cameraNumber = ClGetLe32(info + CL_INFO_CAMERA_NUMBER_OFFSET);
    d.modelCode = info[CL_INFO_MODEL_CODE_OFFSET];

    uint8_t version = 0;
    d.firmwareVersion = port.ReadRegister(serialRef, REG_VERSION, &version) == CL_PORT_OK && version != 0 ? version : 1;

    std::memset(d.portIdentifier, 0, sizeof d.portIdentifier);
    if (port.IsBound(port.clGetSerialPortIdentifier)) {
        CLUINT32 size = sizeof d.portIdentifier;
        port.clGetSerialPortIdentifier(portIndex, d.portIdentifier, &size);
        d.portIdentifier[sizeof d.portIdentifier - 1] = '\0';
    }
    return CL_PORT_OK;
}
