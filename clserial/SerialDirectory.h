// The Camera Link serial directory: where the frame grabbers' serial libraries are gathered.
#pragma once

#include <cstddef>

constexpr size_t CL_DIRECTORY_SIZE = 256;

// The directory the machine's setting names (OsLocateSerialDirectory: the registry value
// "CLSERIALPATH" under Windows, the environment variable CLSERIALPATH under Linux) as stored,
// else the platform's default. Returns true when it came from the setting. A setting that does
// not fit 255 characters and its terminator counts as unset.
bool LocateSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE]);

// The directory driver discovery scans: `given` when not null, else the located one; in both
// cases without one trailing separator. False (directory untouched) when `given` does not fit.
bool DriverSerialDirectory(const char* given, char (&directory)[CL_DIRECTORY_SIZE]);

// The directory the list dialog shows and scans: the located one, without one trailing
// separator only when it came from the setting. Returns true when it came from the setting.
bool ListerSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE]);
