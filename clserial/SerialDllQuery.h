// What a scan asks every serial DLL it loads: port count, manufacturer and standard version,
// with the rules for DLLs that report no manufacturer.
#pragma once

#include "CCLSerial.h"

#include <cstddef>
#include <cstdint>

// Who scans: the driver probes cameras, the list dialog shows the DLLs. They differ in three
// small rules: the driver skips the excluded names and probes an EDT DLL without a name on at
// least one port; the list shows a version of 0 as 1.
enum class SerialScanUser { Driver, Lister };

constexpr size_t CL_MANUFACTURER_SIZE = 128;

struct SerialDllInfo {
    uint32_t portCount;                      // 0 when neither port-count entry point is bound
    uint32_t version;                        // CL_DLL_VERSION_*, 0 when not reported (driver)
    char manufacturer[CL_MANUFACTURER_SIZE]; // always NUL-terminated; may be empty
};

// Asks the bound DLL for its port count and manufacturer information (results of the entry
// points are not looked at), then applies the rules for `user`. `fileName` is the DLL's file
// name without path.
void QuerySerialDll(const CCLSerial& dll, const char* fileName, SerialScanUser user, SerialDllInfo* info);
