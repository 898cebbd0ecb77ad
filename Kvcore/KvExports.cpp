// The exported functions: each makes its argument checks in the documented order, the first
// failing check decides the result, and only then is the work handed on.
#include "Kvcore.h"
#include "KvCameraSessions.h"
#include "KvDiscovery.h"
#include "KvDriverState.h"
#include "KvImageCorrection.h"
#include "OsPlatform.h"

#include <new>

namespace {

// The handle is the session's address under another type, undoing the cast in KvOpenCamera.
// Nothing is looked up, so callers test for null before using the result.
CCamera* KvSession(KvCameraHandle camera)
{
    return reinterpret_cast<CCamera*>(camera);
}

} // namespace

KV_API KvStatus KV_CALL KvGetVersion(uint16_t* major, uint16_t* minor)
{
    if (major == nullptr || minor == nullptr)
        return KV_ERROR_INVALID_ARG;
    OsReadOwnVersion(major, minor); // an unreadable resource leaves the outputs as they were
    // Success means only that both pointers were given; a caller who must know whether the version
    // was read has to preset the outputs and compare.
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvLoadDriver(void)
{
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvUnloadDriver(void)
{
    // Image handles still held by the caller can be closed after this, because KvImageClose does
    // not depend on the list.
    KvFreeDriverLists();
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvGetSystemParameter(int32_t id, int32_t* value)
{
    // Nothing is checked here: a null value or an unknown id goes on as given, and the result
    // comes back unchanged.
    return KvGetSystemParameterValue(id, value);
}

KV_API KvStatus KV_CALL KvSetSystemParameter(int32_t id, int32_t value)
{
    return KvSetSystemParameterValue(id, value);
}

KV_API KvStatus KV_CALL KvEnumCameras(const char* directory, KvCameraDescriptor* cameras, uint32_t* count)
{
    // On entry *count is the room in the array, so zero is refused and cannot be used to ask how
    // many cameras exist. A null directory is passed on.
    if (cameras == nullptr || count == nullptr || *count == 0)
        return KV_ERROR_INVALID_ARG;
    const uint32_t found = DiscoverCameras(directory);
    // The count returned is the smaller of room and cameras found: with room for 4, finding 2
    // gives 2, while finding 6 leaves 4 and the last two are dropped without an error. Finding
    // none gives success with 0.
    if (found < *count)
        *count = found;
    uint32_t i = 0;
    // Bounded by *count as well as by the end of the list, so a longer list cannot write past the
    // caller's array.
    for (const DescriptorNode* node = g_driver.descriptorList; node != nullptr && i < *count; node = node->next)
        cameras[i++] = node->descriptor;
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvOpenCamera(uint32_t cameraKey, KvCameraHandle* camera)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_ARG;
    CCamera* session = nullptr;
    const KvStatus status = KvOpenCameraSession(cameraKey, &session);
    // The caller's handle is written only on success; after a failure it keeps its old value.
    if (status == KV_SUCCESS)
        *camera = reinterpret_cast<KvCameraHandle>(session);
    return status;
}

KV_API KvStatus KV_CALL KvCloseCamera(KvCameraHandle camera)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvCloseCameraSession(KvSession(camera));
}

KV_API KvStatus KV_CALL KvGetCameraInfo(KvCameraHandle camera, int32_t item, int32_t* value, int32_t* value2)
{
    // The handle is tested first, so a call with a null handle and null outputs reports the
    // handle.
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (value == nullptr || value2 == nullptr)
        return KV_ERROR_INVALID_ARG;
    return KvSession(camera)->GetCameraInfo(item, value, value2);
}

KV_API KvStatus KV_CALL KvGetParameterAttribute(KvCameraHandle camera, uint32_t parameter, uint32_t* minimum,
                                                uint32_t* maximum)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (minimum == nullptr || maximum == nullptr)
        return KV_ERROR_INVALID_ARG;
    // The id is unsigned, so this one comparison also refuses a negative number converted by the
    // caller: -1 arrives as 4294967295.
    if (parameter >= KV_PARAM_COUNT)
        return KV_ERROR_INVALID_ID;
    return KvSession(camera)->GetParameterAttribute(parameter, minimum, maximum);
}

KV_API KvStatus KV_CALL KvGetParameter(KvCameraHandle camera, uint32_t parameter, void* value, uint32_t* extra)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (value == nullptr)
        return KV_ERROR_INVALID_ARG;
    // Unlike KvGetParameterAttribute, the id is not range-checked before the call, and extra may
    // arrive there null.
    return KvSession(camera)->GetParameter(parameter, value, extra);
}

KV_API KvStatus KV_CALL KvSetParameter(KvCameraHandle camera, int32_t parameter, uint32_t value, uint32_t valueHigh)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    // The parameter is signed here, so negative ids reach the session too; judging id and value is
    // left to it.
    return KvSession(camera)->SetParameter(parameter, value, valueHigh);
}

KV_API KvStatus KV_CALL KvSendCommand(KvCameraHandle camera, int32_t command)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return KvSession(camera)->SendCommand(command);
}

KV_API KvStatus KV_CALL KvGetStatus(KvCameraHandle camera, int32_t* status)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    if (status == nullptr)
        return KV_ERROR_INVALID_ARG;
    return KvSession(camera)->GetStatus(status);
}

KV_API KvStatus KV_CALL KvReadWriteEEPROM(KvCameraHandle camera, int32_t write, void* block, int32_t length)
{
    if (camera == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    // Only the handle is checked here; a null block or a negative length is passed on as it is.
    return KvSession(camera)->ReadWriteEEPROM(write, block, length);
}

KV_API KvStatus KV_CALL KvImageOpen(uint32_t cameraNumber, int32_t sensorVariant, KvImageHandle* image)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_ARG;
    // The nothrow form turns a failed allocation into a status instead of an exception leaving the
    // exported function.
    CImageCorrection* correction = new (std::nothrow) CImageCorrection;
    if (correction == nullptr)
        return KV_ERROR_NO_MEMORY;
    KvStatus status = correction->Open(cameraNumber, sensorVariant);
    // The object is listed only once Open has succeeded, so the failure path below can delete it
    // without removing it from the list.
    if (status == KV_SUCCESS && !KvAppendImage(correction))
        status = KV_ERROR_NO_MEMORY;
    if (status != KV_SUCCESS) {
        delete correction; // frees its maps
        return status;
    }
    *image = reinterpret_cast<KvImageHandle>(correction);
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvImageClose(KvImageHandle image)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    CImageCorrection* correction = reinterpret_cast<CImageCorrection*>(image);
    // Unlisting comes before the delete, so the list does not keep a pointer to freed memory.
    KvRemoveImage(correction); // a handle no longer listed (after KvUnloadDriver) is closed all the same
    delete correction;
    return KV_SUCCESS;
}

KV_API KvStatus KV_CALL KvImageCorrectData(KvImageHandle image, const uint8_t* raw, uint8_t* corrected,
                                           uint32_t offsetIndex, uint32_t gainIndex, uint32_t repairRow,
                                           uint32_t roiLeft, uint32_t roiTop, uint32_t roiWidth,
                                           uint32_t roiHeight, uint32_t flags, int32_t lowerRowsOffset)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    // Filled by position: the order must match the members of KvCorrectionRequest, and swapping
    // two neighbours of the same type would still compile.
    const KvCorrectionRequest request = {raw,     corrected, offsetIndex, gainIndex, repairRow,      roiLeft,
                                         roiTop,  roiWidth,  roiHeight,   flags,     lowerRowsOffset};
    return reinterpret_cast<CImageCorrection*>(image)->CorrectData(request);
}

KV_API KvStatus KV_CALL KvImageGetCorrectionBuffer(KvImageHandle image, uint32_t mapIndex, uint32_t flags,
                                                   void* buffer, uint32_t bufferLength)
{
    if (image == nullptr)
        return KV_ERROR_INVALID_HANDLE;
    return reinterpret_cast<CImageCorrection*>(image)->GetCorrectionBuffer(mapIndex, flags, buffer, bufferLength);
}
