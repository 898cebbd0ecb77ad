// Camera discovery: every port of every serial DLL of the serial directory is opened, set to a
// baud rate and asked for a camera's information block; each camera found becomes one entry of
// the driver state's descriptor list.
#ifndef KV_DISCOVERY_H
#define KV_DISCOVERY_H

#include "CCLPort.h"

#include <cstdint>

// Empties the descriptor list, scans `directory` (null: the Camera Link serial directory of the
// machine; one trailing backslash is removed either way), records it as the serial directory
// and returns the number of cameras now listed. A directory of more than 255 characters is not
// scanned: the list stays empty and the serial directory is cleared.
uint32_t KvDiscoverCameras(const char* directory);

#endif
