// The exported functions: the work of each, and the trace around it.
#include "Kvcore.h"
#include "KvCameraSessions.h"
#include "KvDiscovery.h"
#include "KvDriverState.h"
#include "KvImageCorrection.h"
#include "KvTrace.h"
#include "OsPlatform.h"

#include <new>

namespace {

CCamera* KvSession(KvCameraHandle camera)
{
    return reinterpret_cast<CCamera*>(camera);
}

} // namespace

// What each export does: its argument checks in the documented order (the first failing check
// decides the result), then the work handed on.
namespace kvwork {

KvStatus KvGetVersion(uint16_t* major, uint16_t* minor)
{
    if (major == nullptr || minor == nullptr)
        return KV_ERROR_INVALID_ARG;
    OsReadOwnVersion(major, minor); // an unreadable resource leaves the outputs as they were
    return KV_SUCCESS;
}

KvStatus KvLoadDriver(void)
{
    return KV_SUCCESS;
}

KvStatus KvUnloadDriver(void)
{
    KvFreeDriverLists();
    return KV_SUCCESS;
}

KvStatus KvGetSystemParameter(int32_t id, int32_t* value)
{
    return KvGetSystemParameterValue(id, value);
}

KvStatus KvSetSystemParameter(int32_t id, int32_t value)
{
    return KvSetSystemParameterValue(id, value);
}

KvStatus KvEnumCameras(const char* directory, KvCameraDescriptor* cameras, uint32_t* count)
{
    if (cameras == nullptr || count == nullptr || *count == 0)
        return KV_ERROR_INVALID_ARG;
    const uint32_t found = KvDiscoverCameras(directory);
    if (found < *count)
        *count = found;
    uint32_t i = 0;
    for (const DescriptorNode* node = g_driver.descriptorList; node != nullptr && i < *count; node = node->next)
        cameras[i++] = node->descriptor;
    return KV_SUCCESS;
}

KvStatus KvOpenCamera(uint32_t cameraKey, KvCameraHandle* camera)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_ARG;
    CCamera* session = nullptr;
    const KvStatus status = KvOpenCameraSession(cameraKey, &session);
    if (status == KV_SUCCESS)
        *camera = reinterpret_cast<KvCameraHandle>(session);
    return status;
}

KvStatus KvCloseCamera(KvCameraHandle camera)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvCloseCameraSession(KvSession(camera));
}

KvStatus KvGetCameraInfo(KvCameraHandle camera, int32_t item, int32_t* value, int32_t* value2)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (value == nullptr || value2 == nullptr)
        return KV_ERROR_INVALID_ARG;
    return KvSession(camera)->GetCameraInfo(item, value, value2);
}

KvStatus KvGetParameterAttribute(KvCameraHandle camera, uint32_t parameter, uint32_t* minimum, uint32_t* maximum)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (minimum == nullptr || maximum == nullptr)
        return KV_ERROR_INVALID_ARG;
    if (parameter >= KV_PARAM_COUNT)
        return KV_ERROR_INVALID_ID;
    return KvSession(camera)->GetParameterAttribute(parameter, minimum, maximum);
}

KvStatus KvGetParameter(KvCameraHandle camera, uint32_t parameter, void* value, uint32_t* extra)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (value == nullptr)
        return KV_ERROR_INVALID_ARG;
    return KvSession(camera)->GetParameter(parameter, value, extra);
}

KvStatus KvSetParameter(KvCameraHandle camera, int32_t parameter, uint32_t value, uint32_t valueHigh)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvSession(camera)->SetParameter(parameter, value, valueHigh);
}

KvStatus KvSendCommand(KvCameraHandle camera, int32_t command)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvSession(camera)->SendCommand(command);
}

KvStatus KvGetStatus(KvCameraHandle camera, int32_t* status)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (status == nullptr)
        return KV_ERROR_INVALID_ARG;
    return KvSession(camera)->GetStatus(status);
}

KvStatus KvReadWriteEEPROM(KvCameraHandle camera, int32_t write, void* block, int32_t length)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvSession(camera)->ReadWriteEEPROM(write, block, length);
}

KvStatus KvImageOpen(uint32_t cameraNumber, int32_t sensorVariant, KvImageHandle* image)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_ARG;
    CImageCorrection* correction = new (std::nothrow) CImageCorrection;
    if (correction == nullptr)
        return KV_ERROR_NO_MEMORY;
    KvStatus status = correction->Open(cameraNumber, sensorVariant);
    if (status == KV_SUCCESS && !KvAppendImage(correction))
        status = KV_ERROR_NO_MEMORY;
    if (status != KV_SUCCESS) {
        delete correction; // frees its maps
        return status;
    }
    *image = reinterpret_cast<KvImageHandle>(correction);
    return KV_SUCCESS;
}

KvStatus KvImageClose(KvImageHandle image)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    CImageCorrection* correction = reinterpret_cast<CImageCorrection*>(image);
    KvRemoveImage(correction); // a handle no longer listed (after KvUnloadDriver) is closed all the same
    delete correction;
    return KV_SUCCESS;
}

KvStatus KvImageCorrectData(KvImageHandle image, const uint8_t* raw, uint8_t* corrected, uint32_t offsetIndex,
                            uint32_t gainIndex, uint32_t repairRow, uint32_t roiLeft, uint32_t roiTop,
                            uint32_t roiWidth, uint32_t roiHeight, uint32_t flags, int32_t lowerRowsOffset)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    const KvCorrectionRequest request = {raw,    corrected, offsetIndex, gainIndex, repairRow,      roiLeft,
                                         roiTop, roiWidth,  roiHeight,   flags,     lowerRowsOffset};
    return reinterpret_cast<CImageCorrection*>(image)->CorrectData(request);
}

KvStatus KvImageGetCorrectionBuffer(KvImageHandle image, uint32_t mapIndex, uint32_t flags, void* buffer,
                                    uint32_t bufferLength)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return reinterpret_cast<CImageCorrection*>(image)->GetCorrectionBuffer(mapIndex, flags, buffer, bufferLength);
}

} // namespace kvwork

// The exports: each does its work, then tells the trace (when it is on) what it was asked and
// what it answered. Outputs are shown only after a success, when they hold what the call wrote.

KV_API KvStatus KV_CALL KvGetVersion(uint16_t* major, uint16_t* minor)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetVersion(major, minor);
    if (tracing)
        KvTraceExport("KvGetVersion", status, "major=%u, minor=%u", status == KV_SUCCESS ? *major : 0u,
                      status == KV_SUCCESS ? *minor : 0u);
    return status;
}

KV_API KvStatus KV_CALL KvLoadDriver(void)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvLoadDriver();
    if (tracing)
        KvTraceExport("KvLoadDriver", status, "%s", "");
    return status;
}

KV_API KvStatus KV_CALL KvUnloadDriver(void)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvUnloadDriver();
    if (tracing)
        KvTraceExport("KvUnloadDriver", status, "%s", "");
    return status;
}

KV_API KvStatus KV_CALL KvGetSystemParameter(int32_t id, int32_t* value)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetSystemParameter(id, value);
    if (tracing)
        KvTraceExport("KvGetSystemParameter", status, "id=%d, value=%d", id, status == KV_SUCCESS ? *value : 0);
    return status;
}

KV_API KvStatus KV_CALL KvSetSystemParameter(int32_t id, int32_t value)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvSetSystemParameter(id, value);
    if (tracing)
        KvTraceExport("KvSetSystemParameter", status, "id=%d, value=%d", id, value);
    return status;
}

KV_API KvStatus KV_CALL KvEnumCameras(const char* directory, KvCameraDescriptor* cameras, uint32_t* count)
{
    const bool tracing = KvTracing();
    const uint32_t room = count != nullptr ? *count : 0;
    const KvStatus status = kvwork::KvEnumCameras(directory, cameras, count);
    if (tracing)
        KvTraceExport("KvEnumCameras", status, "directory=%s%s%s, room=%u, count=%u", directory ? "\"" : "",
                      directory ? directory : "null", directory ? "\"" : "", room, status == KV_SUCCESS ? *count : 0u);
    return status;
}

KV_API KvStatus KV_CALL KvOpenCamera(uint32_t cameraKey, KvCameraHandle* camera)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvOpenCamera(cameraKey, camera);
    if (tracing)
        KvTraceExport("KvOpenCamera", status, "key=%u, camera=%p", cameraKey,
                      status == KV_SUCCESS ? static_cast<void*>(*camera) : nullptr);
    return status;
}

KV_API KvStatus KV_CALL KvCloseCamera(KvCameraHandle camera)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvCloseCamera(camera);
    if (tracing)
        KvTraceExport("KvCloseCamera", status, "camera=%p", static_cast<void*>(camera));
    return status;
}

KV_API KvStatus KV_CALL KvGetCameraInfo(KvCameraHandle camera, int32_t item, int32_t* value, int32_t* value2)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetCameraInfo(camera, item, value, value2);
    if (tracing)
        KvTraceExport("KvGetCameraInfo", status, "camera=%p, item=%d, value=%d, value2=%d", static_cast<void*>(camera),
                      item, status == KV_SUCCESS ? *value : 0, status == KV_SUCCESS ? *value2 : 0);
    return status;
}

KV_API KvStatus KV_CALL KvGetParameterAttribute(KvCameraHandle camera, uint32_t parameter, uint32_t* minimum,
                                                uint32_t* maximum)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetParameterAttribute(camera, parameter, minimum, maximum);
    if (tracing)
        KvTraceExport("KvGetParameterAttribute", status, "camera=%p, parameter=%u, minimum=%u, maximum=%u",
                      static_cast<void*>(camera), parameter, status == KV_SUCCESS ? *minimum : 0u,
                      status == KV_SUCCESS ? *maximum : 0u);
    return status;
}

KV_API KvStatus KV_CALL KvGetParameter(KvCameraHandle camera, uint32_t parameter, void* value, uint32_t* extra)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetParameter(camera, parameter, value, extra);
    if (tracing) {
        // The row mask is a buffer of rows, every other parameter one 32-bit value.
        const bool scalar = status == KV_SUCCESS && parameter != KV_PARAM_ROW_MASK;
        KvTraceExport("KvGetParameter", status, "camera=%p, parameter=%u, value=%u", static_cast<void*>(camera),
                      parameter, scalar ? *static_cast<const uint32_t*>(value) : 0u);
    }
    return status;
}

KV_API KvStatus KV_CALL KvSetParameter(KvCameraHandle camera, int32_t parameter, uint32_t value, uint32_t valueHigh)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvSetParameter(camera, parameter, value, valueHigh);
    if (tracing)
        KvTraceExport("KvSetParameter", status, "camera=%p, parameter=%d, value=%u, valueHigh=%u",
                      static_cast<void*>(camera), parameter, value, valueHigh);
    return status;
}

KV_API KvStatus KV_CALL KvSendCommand(KvCameraHandle camera, int32_t command)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvSendCommand(camera, command);
    if (tracing)
        KvTraceExport("KvSendCommand", status, "camera=%p, command=%d", static_cast<void*>(camera), command);
    return status;
}

KV_API KvStatus KV_CALL KvGetStatus(KvCameraHandle camera, int32_t* cameraStatus)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvGetStatus(camera, cameraStatus);
    if (tracing)
        KvTraceExport("KvGetStatus", status, "camera=%p, status=%d", static_cast<void*>(camera),
                      status == KV_SUCCESS ? *cameraStatus : 0);
    return status;
}

KV_API KvStatus KV_CALL KvReadWriteEEPROM(KvCameraHandle camera, int32_t write, void* block, int32_t length)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvReadWriteEEPROM(camera, write, block, length);
    if (tracing)
        KvTraceExport("KvReadWriteEEPROM", status, "camera=%p, write=%d, block=%p, length=%d",
                      static_cast<void*>(camera), write, block, length);
    return status;
}

KV_API KvStatus KV_CALL KvImageOpen(uint32_t cameraNumber, int32_t sensorVariant, KvImageHandle* image)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvImageOpen(cameraNumber, sensorVariant, image);
    if (tracing)
        KvTraceExport("KvImageOpen", status, "cameraNumber=%u, sensorVariant=%d, image=%p", cameraNumber, sensorVariant,
                      status == KV_SUCCESS ? static_cast<void*>(*image) : nullptr);
    return status;
}

KV_API KvStatus KV_CALL KvImageClose(KvImageHandle image)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvImageClose(image);
    if (tracing)
        KvTraceExport("KvImageClose", status, "image=%p", static_cast<void*>(image));
    return status;
}

KV_API KvStatus KV_CALL KvImageCorrectData(KvImageHandle image, const uint8_t* raw, uint8_t* corrected,
                                           uint32_t offsetIndex, uint32_t gainIndex, uint32_t repairRow,
                                           uint32_t roiLeft, uint32_t roiTop, uint32_t roiWidth, uint32_t roiHeight,
                                           uint32_t flags, int32_t lowerRowsOffset)
{
    // Once per frame: recorded only at the verbose level, so that the trace keeps the rest.
    const bool tracing = KvTracing(KV_TRACE_VERBOSE);
    const KvStatus status = kvwork::KvImageCorrectData(image, raw, corrected, offsetIndex, gainIndex, repairRow,
                                                       roiLeft, roiTop, roiWidth, roiHeight, flags, lowerRowsOffset);
    if (tracing)
        KvTraceExport("KvImageCorrectData", status,
                      "image=%p, raw=%p, corrected=%p, offsetIndex=%u, gainIndex=%u, repairRow=%u, window=%u,%u,%ux%u, "
                      "flags=%u, lowerRowsOffset=%d",
                      static_cast<void*>(image), static_cast<const void*>(raw), static_cast<void*>(corrected),
                      offsetIndex, gainIndex, repairRow, roiLeft, roiTop, roiWidth, roiHeight, flags, lowerRowsOffset);
    return status;
}

KV_API KvStatus KV_CALL KvImageGetCorrectionBuffer(KvImageHandle image, uint32_t mapIndex, uint32_t flags, void* buffer,
                                                   uint32_t bufferLength)
{
    const bool tracing = KvTracing();
    const KvStatus status = kvwork::KvImageGetCorrectionBuffer(image, mapIndex, flags, buffer, bufferLength);
    if (tracing)
        KvTraceExport("KvImageGetCorrectionBuffer", status, "image=%p, mapIndex=%u, flags=%u, buffer=%p, length=%u",
                      static_cast<void*>(image), mapIndex, flags, buffer, bufferLength);
    return status;
}
