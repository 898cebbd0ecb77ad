// The CLProtocol entry points. Argument checks come first, in the order of the parameters, and a
// refused call changes nothing. A runtime may call from several threads (a GenTL producer's
// acquisition and its application's feature tree); the camera sessions and the connection table
// are the driver's single-threaded code, so every entry point that reaches them holds one lock.
#include "GcConnections.h"
#include "GcErrorText.h"
#include "GcFeatureMap.h"
#include "GcRegisters.h"
#include "GcSessionCalls.h"
#include "GcXml.h"
#include "KitText.h"
#include "KvCLProtocol.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;

// Copies text with its NUL into buffer[*size]. A null buffer asks for the size. Too small:
// CL_ERR_BUFFER_TOO_SMALL, nothing written. *size becomes the bytes the text needs.
CLINT32 GcGiveText(const std::string& text, CLINT8* buffer, CLUINT32* size)
{
    if (size == nullptr)
        return CL_ERR_INVALID_PTR;
    const CLUINT32 needed = static_cast<CLUINT32>(text.size() + 1);
    if (buffer == nullptr) {
        *size = needed;
        return CL_ERR_NO_ERR;
    }
    if (*size < needed) {
        *size = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *size = needed;
    return CL_ERR_NO_ERR;
}

// Register addresses and sizes of the map fit 32 bits; anything else is outside it.
bool GcInMapRange(CLINT64 address, CLINT64 size)
{
    return address >= 0 && size > 0 && address <= 0xFFFFFFFF && size <= 0xFFFFFFFF;
}

} // namespace

extern "C" {

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpInitLib(clp_logger_t, CLINT32)
{
    return CL_ERR_NO_ERR;
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpCloseLib(void)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    GcDisconnectAll(); // a runtime that unloads us without disconnecting still gets the files written
    return CL_ERR_NO_ERR;
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetShortDeviceIDTemplates(CLINT8* pShortDeviceTemplates, CLUINT32* pBufferSize)
{
    return GcGiveText(std::string(GC_VENDOR_NAME) + "#" + GC_FAMILY_NAME, pShortDeviceTemplates, pBufferSize);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpProbeDevice(ISerial* pSerial, const CLINT8* pDeviceIDTemplate, CLINT8* pDeviceID,
                                                   CLUINT32* pBufferSize, CLUINT32* pCookie, const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return GcProbeAndConnect(pSerial, pDeviceIDTemplate, pDeviceID, pBufferSize, pCookie);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetXMLIDs(ISerial* pSerial, const CLUINT32 Cookie, CLINT8* pXMLIDs,
                                                 CLUINT32* pBufferSize, const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (GcFindConnection(Cookie, pSerial) == nullptr)
        return CL_ERR_INVALID_COOKIE;
    return GcGiveText(GcXmlId(), pXMLIDs, pBufferSize);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetXMLDescription(ISerial* pSerial, const CLUINT32 Cookie, const CLINT8* pXMLID,
                                                         CLINT8* pXMLBuffer, CLUINT32* pBufferSize, const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (GcFindConnection(Cookie, pSerial) == nullptr)
        return CL_ERR_INVALID_COOKIE;
    if (pXMLID == nullptr)
        return CL_ERR_INVALID_PTR;
    if (GcXmlId() != pXMLID)
        return CL_ERR_INVALID_DEVICEID;
    return GcGiveText(GcMakeXml(), pXMLBuffer, pBufferSize);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpReadRegister(ISerial* pSerial, const CLUINT32 Cookie, const CLINT64 Address,
                                                    CLINT8* pBuffer, const CLINT64 BufferSize, const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    GcConnection* connection = GcFindConnection(Cookie, pSerial);
    if (connection == nullptr)
        return CL_ERR_INVALID_COOKIE;
    if (pSerial == nullptr || pBuffer == nullptr)
        return CL_ERR_INVALID_PTR;
    if (!GcInMapRange(Address, BufferSize))
        return CLP_ERR_INVALID_ADDRESS;
    GcSessionCalls calls(*connection->camera, *connection->port);
    return GcReadRegister(calls, static_cast<uint64_t>(Address), reinterpret_cast<uint8_t*>(pBuffer),
                          static_cast<uint64_t>(BufferSize));
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpWriteRegister(ISerial* pSerial, const CLUINT32 Cookie, const CLINT64 Address,
                                                     const CLINT8* pBuffer, const CLINT64 BufferSize, const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    GcConnection* connection = GcFindConnection(Cookie, pSerial);
    if (connection == nullptr)
        return CL_ERR_INVALID_COOKIE;
    if (pSerial == nullptr || pBuffer == nullptr)
        return CL_ERR_INVALID_PTR;
    if (!GcInMapRange(Address, BufferSize))
        return CLP_ERR_INVALID_ADDRESS;
    GcSessionCalls calls(*connection->camera, *connection->port);
    return GcWriteRegister(calls, static_cast<uint64_t>(Address), reinterpret_cast<const uint8_t*>(pBuffer),
                           static_cast<uint64_t>(BufferSize));
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpContinueWriteRegister(ISerial* pSerial, const CLUINT32 Cookie, const CLBOOL,
                                                             const CLUINT32)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (GcFindConnection(Cookie, pSerial) == nullptr)
        return CL_ERR_INVALID_COOKIE;
    return CL_ERR_NO_ERR; // no write is ever pending
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetParam(ISerial* pSerial, const CLUINT32 Cookie, const CLINT32 param,
                                                CLINT64* pValue)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    GcConnection* connection = GcFindConnection(Cookie, pSerial);
    if (connection == nullptr)
        return CL_ERR_INVALID_COOKIE;
    if (pSerial == nullptr || pValue == nullptr)
        return CL_ERR_INVALID_PTR;
    if (param == CLP_DEVICE_BAUDERATE) {
        *pValue = connection->baudRate;
        return CL_ERR_NO_ERR;
    }
    if (param == CLP_DEVICE_SUPPORTED_BAUDERATES) {
        CLUINT32 supported = 0;
        const CLINT32 status = pSerial->clGetSupportedBaudRates(&supported);
        if (status == CL_ERR_NO_ERR)
            *pValue = supported;
        return status;
    }
    return CL_ERR_PARAM_NOT_SUPPORTED;
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpSetParam(ISerial* pSerial, const CLUINT32 Cookie, const CLINT32 param,
                                                const CLINT64 Value)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    GcConnection* connection = GcFindConnection(Cookie, pSerial);
    if (connection == nullptr)
        return CL_ERR_INVALID_COOKIE;
    if (pSerial == nullptr)
        return CL_ERR_INVALID_PTR;
    if (param != CLP_DEVICE_BAUDERATE)
        return CL_ERR_PARAM_NOT_SUPPORTED;
    // One rate code, and one the port supports: anything else would leave camera and port apart.
    CLUINT32 supported = 0;
    if (Value <= 0 || Value > 0xFF || (Value & (Value - 1)) != 0 ||
        pSerial->clGetSupportedBaudRates(&supported) != CL_ERR_NO_ERR || (supported & Value) == 0)
        return CL_ERR_PARAM_NOT_SUPPORTED;
    const CLINT32 status = pSerial->clSetBaudRate(static_cast<CLUINT32>(Value));
    if (status == CL_ERR_NO_ERR)
        connection->baudRate = static_cast<uint32_t>(Value);
    return status;
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetErrorText(const CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize,
                                                    const CLUINT32)
{
    const char* text = GcErrorText(errorCode);
    if (text == nullptr)
        return CL_ERR_ERROR_NOT_FOUND;
    if (errorText == nullptr)
        return CL_ERR_INVALID_PTR;
    return GcGiveText(text, errorText, errorTextSize);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpDisconnect(const CLUINT32 Cookie)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return GcDisconnect(Cookie);
}

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetCLProtocolVersion(CLUINT32* pVersionMajor, CLUINT32* pVersionMinor)
{
    if (pVersionMajor == nullptr || pVersionMinor == nullptr)
        return CL_ERR_INVALID_PTR;
    *pVersionMajor = 1;
    *pVersionMinor = 1;
    return CL_ERR_NO_ERR;
}

} // extern "C"
