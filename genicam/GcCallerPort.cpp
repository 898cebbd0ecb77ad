#include "GcCallerPort.h"

namespace {

GcCallerPort* GcPort(hSerRef serialRef)
{
    return static_cast<GcCallerPort*>(serialRef);
}

// A failed read or write is kept for the register map: the session goes on as the driver does,
// the access that caused it reports it.
CLINT32 GcNote(GcCallerPort* port, CLINT32 status)
{
    if (status != CL_ERR_NO_ERR && port->m_lineStatus == CL_ERR_NO_ERR)
        port->m_lineStatus = status;
    return status;
}

CLINT32 CLSERIALCC GcRead(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 timeout)
{
    GcCallerPort* port = GcPort(serialRef);
    return GcNote(port, port->m_serial->clSerialRead(buffer, bufferSize, timeout));
}

CLINT32 CLSERIALCC GcWrite(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 timeout)
{
    GcCallerPort* port = GcPort(serialRef);
    return GcNote(port, port->m_serial->clSerialWrite(buffer, bufferSize, timeout));
}

CLINT32 CLSERIALCC GcFlush(hSerRef serialRef)
{
    GcCallerPort* port = GcPort(serialRef);
    port->m_discarded += port->Drain(0);
    return CL_ERR_NO_ERR;
}

CLINT32 CLSERIALCC GcSupportedBaudRates(hSerRef serialRef, CLUINT32* baudRates)
{
    return GcPort(serialRef)->m_serial->clGetSupportedBaudRates(baudRates);
}

CLINT32 CLSERIALCC GcSetBaudRate(hSerRef serialRef, CLUINT32 baudRate)
{
    return GcPort(serialRef)->m_serial->clSetBaudRate(baudRate);
}

} // namespace

GcCallerPort::GcCallerPort(ISerial* serial) : m_serial(serial)
{
    // The port operations test `library` for "a line is there". No library is loaded here; the
    // port itself stands in, and as it is not owned nothing is ever freed.
    library = this;
    ownsLibrary = 0;
    clSerialRead = GcRead;
    clSerialWrite = GcWrite;
    clFlushPort = GcFlush;
    clGetSupportedBaudRates = GcSupportedBaudRates;
    clSetBaudRate = GcSetBaudRate;
}

int32_t GcCallerPort::TakeLineStatus()
{
    const int32_t status = m_lineStatus;
    m_lineStatus = CL_ERR_NO_ERR;
    return status;
}

uint32_t GcCallerPort::Drain(uint32_t quietMs)
{
    uint32_t count = 0;
    while (count < kMaxDrain) {
        CLINT8 byte = 0;
        CLUINT32 size = 1;
        if (m_serial->clSerialRead(&byte, &size, quietMs) != CL_ERR_NO_ERR || size != 1)
            break;
        ++count;
    }
    return count;
}

uint32_t GcCallerPort::TakeDiscarded()
{
    const uint32_t count = m_discarded;
    m_discarded = 0;
    return count;
}
