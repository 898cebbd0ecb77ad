// What kvtool says differently per platform, so that every message names what the running
// system does. One implementation per platform; the build picks the file.
#ifndef KV_TOOL_PLATFORM_H
#define KV_TOOL_PLATFORM_H

// The driver library's file name: "Kvcore.dll", "libkvcore.so".
const char* KvToolDriverLibraryName();

// Where the driver looks for calibration files, in its order, for messages.
const char* KvToolCalibrationSearchText();

#endif
