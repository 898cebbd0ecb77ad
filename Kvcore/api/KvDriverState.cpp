#include "KvDriverState.h"

#include "KvList.h"

#include <cstring>
#include <mutex>

namespace {

// Correction handles are opened and closed by any thread while others correct: the list of
// correction objects is changed only under this lock. The camera side (descriptors, sessions,
// the baud rate) is used from one thread at a time and has none.
std::mutex g_imageListLock;

} // namespace

DriverState g_driver = {"", KV_BAUD_57600, nullptr, nullptr, nullptr};

bool KvAppendDescriptor(const KvCameraDescriptor& descriptor, const char* dllFileName)
{
    // KvOpenCamera loads the DLL again by this name: a cut name would name another file.
    size_t length = std::strlen(dllFileName);
    if (length >= sizeof(DescriptorNode::dllFileName))
        return false;
    DescriptorNode* node = KvListNewNode<DescriptorNode>();
    if (node == nullptr)
        return false;
    node->descriptor = descriptor;
    std::memcpy(node->dllFileName, dllFileName, length + 1);
    KvListAppend(g_driver.descriptorList, node);
    return true;
}

const DescriptorNode* KvFindDescriptor(uint32_t cameraKey)
{
    return KvListFind(g_driver.descriptorList,
                      [cameraKey](const DescriptorNode& n) { return n.descriptor.cameraKey == cameraKey; });
}

void KvClearDescriptors()
{
    KvListFree(g_driver.descriptorList);
}

bool KvAppendOpenCamera(CCamera* camera, const KvCameraDescriptor& descriptor)
{
    OpenCameraNode* node = KvListNewNode<OpenCameraNode>();
    if (node == nullptr)
        return false;
    node->camera = camera;
    node->descriptor = descriptor;
    KvListAppend(g_driver.openCameraList, node);
    return true;
}

void KvRemoveOpenCamera(const CCamera* camera)
{
    KvListRemoveFirst(g_driver.openCameraList, [camera](const OpenCameraNode& n) { return n.camera == camera; });
}

bool KvAppendImage(CImageCorrection* image)
{
    ImageNode* node = KvListNewNode<ImageNode>();
    if (node == nullptr)
        return false;
    node->image = image;
    std::lock_guard<std::mutex> hold(g_imageListLock);
    KvListAppend(g_driver.imageList, node);
    return true;
}

void KvRemoveImage(const CImageCorrection* image)
{
    std::lock_guard<std::mutex> hold(g_imageListLock);
    KvListRemoveFirst(g_driver.imageList, [image](const ImageNode& n) { return n.image == image; });
}

void KvFreeDriverLists()
{
    KvListFree(g_driver.descriptorList);
    KvListFree(g_driver.openCameraList);
    std::lock_guard<std::mutex> hold(g_imageListLock);
    KvListFree(g_driver.imageList);
}

KvStatus KvGetSystemParameterValue(int32_t id, int32_t* value)
{
    if (id != KV_SYSPARAM_BAUD_RATE)
        return KV_ERROR_INVALID_ID;
    if (value == nullptr)
        return KV_ERROR_INVALID_ARG;
    *value = g_driver.preferredBaudRate;
    return KV_SUCCESS;
}

KvStatus KvSetSystemParameterValue(int32_t id, int32_t value)
{
    if (id != KV_SYSPARAM_BAUD_RATE)
        return KV_ERROR_INVALID_ID;
    // A preference names at least one rate code in the low byte; the value is kept unmasked.
    if (value != 0 && (value & 0xFF) == 0)
        return KV_ERROR_INVALID_VALUE;
    g_driver.preferredBaudRate = value;
    return KV_SUCCESS;
}
