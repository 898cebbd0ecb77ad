// The driver's one process-wide record: the serial directory of the last discovery, the preferred
// baud rate, and the lists of discovered cameras, open camera sessions and correction objects.
#ifndef KV_DRIVER_STATE_H
#define KV_DRIVER_STATE_H

#include "Kvcore.h"

class CCamera;
class CImageCorrection;

struct DescriptorNode {
    KvCameraDescriptor descriptor;
    char dllFileName[128]; // serial DLL serving the camera's port, without a path
    DescriptorNode* next;
};

struct OpenCameraNode {
    CCamera* camera;
    KvCameraDescriptor descriptor; // as it was when the camera was opened
    OpenCameraNode* next;
};

struct ImageNode {
    CImageCorrection* image;
    ImageNode* next;
};

struct DriverState {
    char serialDirectory[260]; // no trailing backslash
    int32_t preferredBaudRate; // KV_SYSPARAM_BAUD_RATE
    OpenCameraNode* openCameraList;
    DescriptorNode* descriptorList;
    ImageNode* imageList;
};

// Statically initialised when the library loads; nothing is freed at process detach.
extern DriverState g_driver;

// Each append returns false when its node cannot be allocated, or (descriptors) when the DLL's
// file name does not fit its 128 bytes whole; the list is then unchanged.
bool KvAppendDescriptor(const KvCameraDescriptor& descriptor, const char* dllFileName);
const DescriptorNode* KvFindDescriptor(uint32_t cameraKey);
void KvClearDescriptors();

bool KvAppendOpenCamera(CCamera* camera, const KvCameraDescriptor& descriptor);
void KvRemoveOpenCamera(const CCamera* camera);

// The list of correction objects may be changed from several threads at once (each takes the
// list's lock); the other lists belong to the one thread that uses the cameras.
bool KvAppendImage(CImageCorrection* image);
void KvRemoveImage(const CImageCorrection* image);

// Frees the entries of the three lists (not the objects they refer to).
void KvFreeDriverLists();

// The system parameter rules, shared by the exports and the tests.
KvStatus KvGetSystemParameterValue(int32_t id, int32_t* value);
KvStatus KvSetSystemParameterValue(int32_t id, int32_t value);

#endif
