// The scan of the serial directory for serial libraries ("clser*.dll"; on Linux "clser*.so" and
// "libclser*.so"), shared by driver discovery, the list dialog and kvtool: one scanning object is moved through load, bind, query, use and release for
// every DLL in turn.
#pragma once

#include "CCLSerial.h"
#include "SerialDllQuery.h"

// Called once per DLL that loaded, with the scanner bound to it. `fileName` is the file name
// without path. The DLL is released again after the call; the visitor must not keep it.
using SerialDllVisitor = void (*)(CCLSerial& scanner, const char* fileName, const SerialDllInfo& info, void* context);

// Scans `directory` (without trailing separator) with `scanner`, which must be empty. Entries
// that are directories, that the driver excludes (user Driver) or that do not load are skipped,
// as are entries whose pattern or full path would not fit 256 characters; the reason for a
// library skipped goes to the notes of ClCallTrace.h (the driver's trace), nowhere else. Returns the
// number of DLLs visited.
int ScanSerialDirectory(const char* directory, SerialScanUser user, CCLSerial& scanner, SerialDllVisitor visit,
                        void* context);
