/*
 * Fills a table of function pointers from a loaded serial DLL, hands it to the call trace, and
 * undoes both on release or destruction.
 */
#include "CCLSerial.h"

#include "ClCallTrace.h"
#include "OsPlatform.h"

CCLSerial::~CCLSerial()
{
    ReleaseLibrary();
}

void CCLSerial::ReleaseLibrary()
{
    // Comes first so that the trace slot tied to this object is free before the library goes away.
    ClForgetBoundLibrary(*this);
    if (ownsLibrary != 0 && library != nullptr)
        OsFreeLibrary(library);
    // The entry-point pointers keep their old values; the null library is what makes IsBound
    // refuse them.
    library = nullptr;
    ownsLibrary = 0;
}

namespace {

template <typename Fn>
Fn ClBind(void* library, const char* name)
{
    return reinterpret_cast<Fn>(OsFindSymbol(library, name));
}

} // namespace

int32_t CCLSerial::BindFunctions()
{
    clSerialInit = ClBind<PFN_clSerialInit>(library, "clSerialInit");
    clSerialRead = ClBind<PFN_clSerialRead>(library, "clSerialRead");
    clSerialWrite = ClBind<PFN_clSerialWrite>(library, "clSerialWrite");
    clSerialClose = ClBind<PFN_clSerialClose>(library, "clSerialClose");
    clFlushPort = ClBind<PFN_clFlushPort>(library, "clFlushPort");
    clGetNumBytesAvail = ClBind<PFN_clGetNumBytesAvail>(library, "clGetNumBytesAvail");
    clGetSupportedBaudRates = ClBind<PFN_clGetSupportedBaudRates>(library, "clGetSupportedBaudRates");
    clSetBaudRate = ClBind<PFN_clSetBaudRate>(library, "clSetBaudRate");
    clGetErrorText = ClBind<PFN_clGetErrorText>(library, "clGetErrorText");
    clGetManufacturerInfo = ClBind<PFN_clGetManufacturerInfo>(library, "clGetManufacturerInfo");
    // DLLs written to the first edition of the standard export only the older name.
    clGetNumSerialPorts = ClBind<PFN_clGetNumSerialPorts>(library, "clGetNumSerialPorts");
    // Both names fill the same pointer, so callers never need to know which one the DLL exported.
    if (clGetNumSerialPorts == nullptr)
        clGetNumSerialPorts = ClBind<PFN_clGetNumSerialPorts>(library, "clGetNumPorts");
    clGetSerialPortIdentifier = ClBind<PFN_clGetSerialPortIdentifier>(library, "clGetSerialPortIdentifier");
    ownsLibrary = 1;
    // Must follow the lookups, because the trace replaces only pointers that are already set.
    ClObserveBoundLibrary(*this); // the driver's trace, when it is on
    return 1;
}
