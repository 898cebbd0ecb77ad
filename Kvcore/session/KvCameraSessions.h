// Creating and destroying camera sessions for the exports: the session's own port with its
// serial DLL loaded again from the serial directory, and the open-camera list.
#ifndef KV_CAMERA_SESSIONS_H
#define KV_CAMERA_SESSIONS_H

#include "CCamera.h"

// Opens the camera of the last discovery with the key. Returns KV_SUCCESS (*camera set, the
// session listed), KV_ERROR_NOT_FOUND, KV_ERROR_DEVICE or KV_ERROR_NO_MEMORY; a failure leaves no
// object, list entry or loaded library behind.
KvStatus KvOpenCameraSession(uint32_t cameraKey, CCamera** camera);

// Closes an open session (configuration saved, serial reference closed), unlists it and
// destroys it with its port. Returns KV_SUCCESS.
KvStatus KvCloseCameraSession(CCamera* camera);

#endif
