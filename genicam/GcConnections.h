// The library's connections: one camera session per probed port, named by a cookie. A cookie
// carries its slot and a generation count, so a cookie of a closed connection never names a
// later one.
#pragma once

#include "CCamera.h"
#include "GcCallerPort.h"
#include "KvCLProtocol.h"

#include <cstdint>

constexpr uint32_t GC_MAX_CONNECTIONS = 16;

struct GcConnection {
    CCamera* camera;    // the open session; owns its port
    GcCallerPort* port; // that port: the caller's object of the moment and how its line fared
    uint32_t baudRate;  // the Camera Link baud-rate code the port was last set to
};

// Probes the caller's port and, when a camera answers, connects (the open sequence).
// idTemplate: maker#family[#model#version#serial]; empty parts match anything.
// Results: 0 with *cookie and the device ID in id[idSize] (*idSize the bytes written, NUL
// included); CL_ERR_INVALID_PTR, CL_ERR_INVALID_DEVICEID (template or camera not ours),
// CLP_ERR_NO_CAMERA, CLP_ERR_WRONG_SIGNATURE, CLP_ERR_SHORT_REPLY, CLP_ERR_LONG_REPLY, CL_ERR_BUFFER_TOO_SMALL (*idSize the
// bytes needed, nothing opened), CLP_ERR_TOO_MANY_CONNECTIONS, CLP_ERR_OPEN_FAILED.
int32_t GcProbeAndConnect(ISerial* serial, const char* idTemplate, char* id, uint32_t* idSize, uint32_t* cookie);

// The connection of a cookie, or null. With serial given, the session talks through it from now
// on (a runtime may hand in a new port object with every call).
GcConnection* GcFindConnection(uint32_t cookie, ISerial* serial);

// Closes the session (the configuration file is written) and frees the slot. CL_ERR_INVALID_COOKIE
// when there is none.
int32_t GcDisconnect(uint32_t cookie);
void GcDisconnectAll();
