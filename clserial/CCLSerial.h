// One Camera Link serial DLL, loaded or not, with its entry points bound by name.
#pragma once

#include "ClSerialApi.h"

#include <cstdint>

// States: empty (library null), loaded (library set, ownsLibrary 0: between a successful load
// and BindFunctions), bound (library set, ownsLibrary 1). Every entry point may be null even
// when bound: callers test `library` and the pointer before each call.
class CCLSerial {
public:
    CCLSerial() = default;
    virtual ~CCLSerial();
    CCLSerial(const CCLSerial&) = delete;
    CCLSerial& operator=(const CCLSerial&) = delete;

    // Looks up the twelve entry points in `library` (which must hold a loaded DLL), takes
    // ownership of the library and returns 1. A name the DLL lacks leaves its pointer null;
    // the port count comes from clGetNumSerialPorts, else from the older clGetNumPorts.
    int32_t BindFunctions();

    // Frees an owned library and returns to the empty state.
    void ReleaseLibrary();

    // True when a DLL is loaded and the given entry point of it was found.
    template <typename EntryPoint>
    bool IsBound(EntryPoint entryPoint) const
    {
        return library != nullptr && entryPoint != nullptr;
    }

    int32_t ownsLibrary = 0;                             // set by BindFunctions; only an owned library is freed
    void* library = nullptr;                             // the module handle of the loaded serial DLL
    PFN_clSerialInit clSerialInit = nullptr;             // opens a port: blocks briefly
    PFN_clSerialRead clSerialRead = nullptr;             // waits up to its time-out
    PFN_clSerialWrite clSerialWrite = nullptr;           // waits up to its time-out
    PFN_clSerialClose clSerialClose = nullptr;           // no status
    PFN_clFlushPort clFlushPort = nullptr;               // discards pending input
    PFN_clGetNumBytesAvail clGetNumBytesAvail = nullptr; // bound, never called
    PFN_clGetSupportedBaudRates clGetSupportedBaudRates = nullptr;     // mask of CL_BAUDRATE_*
    PFN_clSetBaudRate clSetBaudRate = nullptr;                         // one CL_BAUDRATE_* code
    PFN_clGetErrorText clGetErrorText = nullptr;                       // bound, never called
    PFN_clGetManufacturerInfo clGetManufacturerInfo = nullptr;         // name, size, version
    PFN_clGetNumSerialPorts clGetNumSerialPorts = nullptr;             // or clGetNumPorts
    PFN_clGetSerialPortIdentifier clGetSerialPortIdentifier = nullptr; // text per port index
};
