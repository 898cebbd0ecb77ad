// What kvtool says differently per platform, so that every message names what the running
// system does. One implementation per platform; the build picks the file.
#ifndef KV_TOOL_PLATFORM_H
#define KV_TOOL_PLATFORM_H

#include <cstddef>

// The driver library's file name: "Kvcore.dll", "libkvcore.so".
const char* KvToolDriverLibraryName();

// Where the driver looks for calibration files, in its order, for messages.
const char* KvToolCalibrationSearchText();

// Fills `size` bytes from the system's cryptographic random source (/dev/urandom,
// BCryptGenRandom); false when it cannot, and then nothing may be taken from `out`.
bool KvToolRandomBytes(unsigned char* out, size_t size);

#endif
