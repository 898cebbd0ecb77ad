// The driver's platform seam: waiting and the system directory. The build picks the
// implementation (Win32 in the DLL; the native test tree brings its own).
#ifndef KV_PLATFORM_H
#define KV_PLATFORM_H

#include <cstdint>

// Blocks the calling thread for the given time.
void KvSleepMilliseconds(uint32_t milliseconds);

// The operating system's system directory into buffer (size bytes, NUL-terminated). Returns
// false, with buffer empty, when it cannot be given or does not fit.
bool KvGetSystemDirectory(char* buffer, uint32_t size);

#endif
