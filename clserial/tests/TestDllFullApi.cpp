// A serial DLL exporting every standard name, the older port-count name included with another
// answer, so a test sees which one was bound. It has no ports that open.
#include "ClSerialApi.h"
#include "TestDllExport.h"

#include <cstring>

// Refuses every port index, and sets the reference to null so that the caller is not left with an
// undefined value.
CL_TEST_EXPORT CLINT32 CLSERIALCC clSerialInit(CLUINT32, hSerRef* ref)
{
    *ref = nullptr;
    return CL_ERR_INVALID_INDEX;
}
// Reports a time-out at once, without waiting, and leaves the buffer and the size as they were.
CL_TEST_EXPORT CLINT32 CLSERIALCC clSerialRead(hSerRef, CLINT8*, CLUINT32*, CLUINT32)
{
    return CL_ERR_TIMEOUT;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clSerialWrite(hSerRef, CLINT8*, CLUINT32*, CLUINT32)
{
    return CL_ERR_TIMEOUT;
}
CL_TEST_EXPORT void CLSERIALCC clSerialClose(hSerRef) {}
CL_TEST_EXPORT CLINT32 CLSERIALCC clFlushPort(hSerRef)
{
    return CL_ERR_NO_ERR;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetNumBytesAvail(hSerRef, CLUINT32* n)
{
    *n = 0;
    return CL_ERR_NO_ERR;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetSupportedBaudRates(hSerRef, CLUINT32* rates)
{
    *rates = CL_BAUDRATE_9600;
    return CL_ERR_NO_ERR;
}
// Accepts any rate, although clGetSupportedBaudRates offers just 9600.
CL_TEST_EXPORT CLINT32 CLSERIALCC clSetBaudRate(hSerRef, CLUINT32)
{
    return CL_ERR_NO_ERR;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetErrorText(CLINT32, CLINT8*, CLUINT32*)
{
    return CL_ERR_ERROR_NOT_FOUND;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetManufacturerInfo(CLINT8* name, CLUINT32* size, CLUINT32* version)
{
    static const char kName[] = "Test Maker";
    // The name needs 11 bytes with its terminator. A smaller buffer is refused before anything is
    // written, and *size keeps the caller's value.
    if (*size < sizeof kName)
        return CL_ERR_BUFFER_TOO_SMALL;
    std::memcpy(name, kName, sizeof kName);
    *size = sizeof kName;
    *version = CL_DLL_VERSION_1_1;
    return CL_ERR_NO_ERR;
}
// The 2 here and the 9 from clGetNumPorts are what tell the two names apart after binding.
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetNumSerialPorts(CLUINT32* n)
{
    *n = 2;
    return CL_ERR_NO_ERR;
}
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetNumPorts(CLUINT32* n)
{
    *n = 9;
    return CL_ERR_NO_ERR;
}
// Gives an empty identifier for any index. With a size of 0 nothing is written, and *size is not
// updated.
CL_TEST_EXPORT CLINT32 CLSERIALCC clGetSerialPortIdentifier(CLUINT32, CLINT8* id, CLUINT32* size)
{
    if (*size > 0)
        id[0] = '\0';
    return CL_ERR_NO_ERR;
}
