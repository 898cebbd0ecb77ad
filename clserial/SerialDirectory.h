// The Camera Link serial directory: where the frame grabbers' serial DLLs are gathered.
#pragma once

#include <cstddef>

constexpr size_t CL_DIRECTORY_SIZE = 256;

// Writes the directory named by HKEY_LOCAL_MACHINE\Software\cameralink, value "CLSERIALPATH",
// into `directory` as stored (the type is not checked, nothing is expanded, no separator is
// removed); else the Windows system directory. Returns true when it came from the registry.
// A value that does not fit 255 characters and its terminator counts as unreadable.
bool LocateSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE]);

// Removes one trailing backslash, if any: only the last character is looked at.
void RemoveTrailingBackslash(char* directory);

// The directory driver discovery scans: `given` when not null, else the located one; in both
// cases without one trailing backslash. False (directory untouched) when `given` does not fit.
bool DriverSerialDirectory(const char* given, char (&directory)[CL_DIRECTORY_SIZE]);

// The directory the list dialog shows and scans: the located one, without one trailing
// backslash only when it came from the registry. Returns true when it came from the registry.
bool ListerSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE]);
