// An Aravis device whose memory is the CLProtocol library's register space: its reads and writes
// call clpReadRegister and clpWriteRegister of one connection. Aravis's GenApi engine (ArvGc)
// loaded with our XML then reads and writes the camera through the library as a GenICam
// application does.
#pragma once

#include "GcTestRig.h"

#include <arv.h>

// A new device (g_object_unref it) for the connection `cookie` over `line`.
ArvDevice* GcNewAravisDevice(GcLibrary* library, GcSerialLine* line, uint32_t cookie);
// The library's status of the last refused access, 0 after a success.
int32_t GcAravisLastStatus(ArvDevice* device);
