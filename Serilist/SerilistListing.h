// The data work of the serial DLL list: which directory is shown, and one row for every serial
// DLL in it that loads. Runs on the caller's thread; needs no window.
#ifndef SERILIST_SERILISTLISTING_H
#define SERILIST_SERILISTLISTING_H

#include "SerialDirectory.h"
#include "SerilistRows.h"

// The Camera Link serial directory as the list shows and scans it: the registry's
// "CLSERIALPATH" without one trailing backslash, else the system directory as it is.
void SerilistFindDirectory(char (&directory)[CL_DIRECTORY_SIZE]);

// Receives the rows in the order of the file enumeration. `index` counts the rows handed out
// before this one, so files that do not load leave no gap.
using SerilistRowSink = void (*)(void* context, int index, const SerilistRow& row);

// Scans `directory` for "clser*.dll", excluding no name, each DLL loaded only while its row is
// made and handed to `sink`. Returns the number of rows.
int SerilistScan(const char* directory, SerilistRowSink sink, void* context);

#endif
