// The driver's platform seam in the native test tree: real waits, and a system directory that
// each test chooses (null: none).
#ifndef KV_NATIVE_PLATFORM_H
#define KV_NATIVE_PLATFORM_H

void KvTestSetSystemDirectory(const char* directory);

#endif
