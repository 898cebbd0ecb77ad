#include "GcCallerPort.h"

namespace {

ISerial* GcSerial(hSerRef serialRef)
{
    return static_cast<ISerial*>(serialRef);
}

CLINT32 CLSERIALCC GcRead(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 timeout)
{
    return GcSerial(serialRef)->clSerialRead(buffer, bufferSize, timeout);
}

CLINT32 CLSERIALCC GcWrite(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 timeout)
{
    return GcSerial(serialRef)->clSerialWrite(buffer, bufferSize, timeout);
}

CLINT32 CLSERIALCC GcSupportedBaudRates(hSerRef serialRef, CLUINT32* baudRates)
{
    return GcSerial(serialRef)->clGetSupportedBaudRates(baudRates);
}

CLINT32 CLSERIALCC GcSetBaudRate(hSerRef serialRef, CLUINT32 baudRate)
{
    return GcSerial(serialRef)->clSetBaudRate(baudRate);
}

} // namespace

GcCallerPort::GcCallerPort()
{
    // The port operations test `library` for "a line is there". No library is loaded here; the
    // port itself stands in, and as it is not owned nothing is ever freed.
    library = this;
    ownsLibrary = 0;
    clSerialRead = GcRead;
    clSerialWrite = GcWrite;
    clGetSupportedBaudRates = GcSupportedBaudRates;
    clSetBaudRate = GcSetBaudRate;
}
