#include "KvCameraSessions.h"

#include "OsPlatform.h"
#include "KvDriverState.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Loads the serial DLL from the directory of the last discovery and binds it. A DLL that does
// not load (or whose path does not fit 260 characters) leaves the port empty, which the open
// reports as KV_ERROR_DEVICE.
void KvLoadSerialDll(CCLPort& port, const char* dllFileName)
{
    if (dllFileName[0] == '\0')
        return;
    char path[OS_PATH_SIZE];
    if (!OsJoinPath(path, sizeof path, g_driver.serialDirectory, dllFileName))
        return;
    port.library = OsLoadLibrary(path);
    if (port.library != nullptr)
        port.BindFunctions();
}

} // namespace

KvStatus KvOpenCameraSession(uint32_t cameraKey, CCamera** camera)
{
    const DescriptorNode* node = KvFindDescriptor(cameraKey);
    if (node == nullptr)
        return KV_ERROR_NOT_FOUND;
    const KvCameraDescriptor descriptor = node->descriptor;
    char dllFileName[sizeof node->dllFileName];
    std::memcpy(dllFileName, node->dllFileName, sizeof dllFileName);
    dllFileName[sizeof dllFileName - 1] = '\0';

    CCamera* session = new (std::nothrow) CCamera;
    CCLPort* port = new (std::nothrow) CCLPort;
    if (session == nullptr || port == nullptr) {
        delete session;
        delete port;
        return KV_ERROR_NO_MEMORY;
    }
    KvLoadSerialDll(*port, dllFileName);
    const KvStatus status = session->OpenSession(descriptor, port); // the session owns the port now
    if (status != KV_SUCCESS) {
        delete session;
        return status;
    }
    if (!KvAppendOpenCamera(session, descriptor)) {
        session->CloseSession();
        delete session;
        return KV_ERROR_NO_MEMORY;
    }
    *camera = session;
    return KV_SUCCESS;
}

KvStatus KvCloseCameraSession(CCamera* camera)
{
    const KvStatus status = camera->IsOpen() ? camera->CloseSession() : KV_SUCCESS;
    KvRemoveOpenCamera(camera);
    delete camera;
    return status;
}
