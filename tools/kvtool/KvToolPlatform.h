// What kvtool says differently per platform, so that every message names what the running
// system does. One implementation per platform; the build picks the file.
#ifndef KV_TOOL_PLATFORM_H
#define KV_TOOL_PLATFORM_H

#include <string>

// Text in the system's encoding as UTF-8: from the ANSI code page under Windows; under Linux,
// where names are bytes, the text as it is (bytes that are not UTF-8 are replaced when printed).
std::string KvToolSystemTextToUtf8(const std::string& text);

// The driver library's file name: "Kvcore.dll", "libkvcore.so".
const char* KvToolDriverLibraryName();

// Where the driver looks for calibration files, in its order, for messages.
const char* KvToolCalibrationSearchText();

#endif
