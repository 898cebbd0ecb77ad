// The standard serial API entry points of the simulated camera, declared for the code that
// calls them directly (the native tests bind them like entry points of a loaded DLL).
#pragma once

#include "ClSerialApi.h"

extern "C" {
CLINT32 CLSERIALCC clSerialInit(CLUINT32 serialIndex, hSerRef* serialRef);
CLINT32 CLSERIALCC clSerialRead(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeout);
CLINT32 CLSERIALCC clSerialWrite(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeout);
void CLSERIALCC clSerialClose(hSerRef serialRef);
CLINT32 CLSERIALCC clFlushPort(hSerRef serialRef);
CLINT32 CLSERIALCC clGetNumBytesAvail(hSerRef serialRef, CLUINT32* numBytes);
CLINT32 CLSERIALCC clGetSupportedBaudRates(hSerRef serialRef, CLUINT32* baudRates);
CLINT32 CLSERIALCC clSetBaudRate(hSerRef serialRef, CLUINT32 baudRate);
CLINT32 CLSERIALCC clGetErrorText(CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize);
CLINT32 CLSERIALCC clGetManufacturerInfo(CLINT8* manufacturerName, CLUINT32* bufferSize, CLUINT32* version);
CLINT32 CLSERIALCC clGetNumSerialPorts(CLUINT32* numSerialPorts);
CLINT32 CLSERIALCC clGetNumPorts(CLUINT32* numPorts);
CLINT32 CLSERIALCC clGetSerialPortIdentifier(CLUINT32 serialIndex, CLINT8* portId, CLUINT32* bufferSize);
}
