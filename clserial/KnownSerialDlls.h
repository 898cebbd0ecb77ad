// The serial DLLs of the frame grabbers that the driver knows by name: each gets its own range
// of camera keys and a grabber tag in the camera descriptor. And the names discovery never loads.
#pragma once

#include <cstdint>

struct KnownSerialDll {
    char fileName[64];  // file name without path, NUL-padded
    int32_t keyBase;    // added to a port index to form the camera key; 0 ends the table
    int32_t grabberTag; // copied into the camera descriptor
};

// The table, ended by an all-zero row.
extern const KnownSerialDll kKnownSerialDlls[8];

// keyBase / grabberTag of the row whose file name equals `fileName` (without path, any case);
// 0 for a DLL that is not in the table.
int32_t GetKeyBase(const char* fileName);
int32_t GetGrabberTag(const char* fileName);

// True for the serial DLLs that driver discovery skips (whole file name, any case).
bool IsExcludedSerialDll(const char* fileName);
