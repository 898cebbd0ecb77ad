// The standard Camera Link serial API of the simulated camera, forwarded to the grabber of this
// module: the exports of clsersim.dll, and plain functions in the native build, where tests bind
// them like entry points of a loaded DLL. No exception leaves an entry point: an allocation
// failure inside becomes CL_ERR_OUT_OF_MEMORY.
#include "SimSerialApi.h"

#include "SimInstance.h"

#if defined(_WIN32)
#define SIM_SERIAL_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_SERIAL_EXPORT extern "C"
#endif

namespace {

template <typename Call>
CLINT32 SimForward(Call call)
{
    try {
        SimGrabber* grabber = SimCurrentGrabber();
        return grabber != nullptr ? call(*grabber) : CL_ERR_OUT_OF_MEMORY;
    } catch (...) {
        return CL_ERR_OUT_OF_MEMORY;
    }
}

} // namespace

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clSerialInit(CLUINT32 serialIndex, hSerRef* serialRef)
{
    return SimForward([&](SimGrabber& g) { return g.SerialInit(serialIndex, serialRef); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clSerialRead(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                                  CLUINT32 serialTimeout)
{
    return SimForward([&](SimGrabber& g) { return g.SerialRead(serialRef, buffer, bufferSize, serialTimeout); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clSerialWrite(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                                   CLUINT32 serialTimeout)
{
    return SimForward([&](SimGrabber& g) { return g.SerialWrite(serialRef, buffer, bufferSize, serialTimeout); });
}

SIM_SERIAL_EXPORT void CLSERIALCC clSerialClose(hSerRef serialRef)
{
    SimForward([&](SimGrabber& g) {
        g.SerialClose(serialRef);
        return CL_ERR_NO_ERR;
    });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clFlushPort(hSerRef serialRef)
{
    return SimForward([&](SimGrabber& g) { return g.FlushPort(serialRef); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetNumBytesAvail(hSerRef serialRef, CLUINT32* numBytes)
{
    return SimForward([&](SimGrabber& g) { return g.GetNumBytesAvail(serialRef, numBytes); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetSupportedBaudRates(hSerRef serialRef, CLUINT32* baudRates)
{
    return SimForward([&](SimGrabber& g) { return g.GetSupportedBaudRates(serialRef, baudRates); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clSetBaudRate(hSerRef serialRef, CLUINT32 baudRate)
{
    return SimForward([&](SimGrabber& g) { return g.SetBaudRate(serialRef, baudRate); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetErrorText(CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize)
{
    return SimGrabber::GetErrorText(errorCode, errorText, errorTextSize);
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetManufacturerInfo(CLINT8* manufacturerName, CLUINT32* bufferSize,
                                                           CLUINT32* version)
{
    return SimForward([&](SimGrabber& g) { return g.GetManufacturerInfo(manufacturerName, bufferSize, version); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetNumSerialPorts(CLUINT32* numSerialPorts)
{
    return SimForward([&](SimGrabber& g) { return g.GetNumPorts(numSerialPorts); });
}

// The name of the first edition of the standard, for hosts written to it.
SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetNumPorts(CLUINT32* numPorts)
{
    return SimForward([&](SimGrabber& g) { return g.GetNumPorts(numPorts); });
}

SIM_SERIAL_EXPORT CLINT32 CLSERIALCC clGetSerialPortIdentifier(CLUINT32 serialIndex, CLINT8* portId,
                                                               CLUINT32* bufferSize)
{
    return SimForward([&](SimGrabber& g) { return g.GetPortIdentifier(serialIndex, portId, bufferSize); });
}
