// Where calibration files live: the one place that asks the platform. The Windows build resolves
// the directory from the registry, the environment and the known folders
// (KvCalibrationDirectoryWin.cpp); native test builds link their own directory.
#ifndef KV_CALIBRATION_DIRECTORY_H
#define KV_CALIBRATION_DIRECTORY_H

constexpr int CALDIR_CALIBRATION = 1;      // the calibration-file directory
constexpr int CALDIR_SYSTEM = 2;           // the Windows system directory
constexpr int CALDIR_COMMON_DOCUMENTS = 3; // the machine-wide documents folder

// Writes the directory of `kind` into buffer (260 bytes; size is handed on to the documents
// folder lookup) without a trailing backslash for kind 1. Returns 0, or -1 for an unknown kind,
// an unreadable documents folder, or a calibration directory that does not fit 260 bytes (the
// buffer is then not touched).
int GetCalibrationDirectory(int kind, char* buffer, int size);

// True when the path names an existing file or folder.
bool KvCalibrationPathExists(const char* path);

#endif
