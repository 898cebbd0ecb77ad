/* The GenICam CLProtocol interface of the Torvik cameras: the entry points a GenICam runtime (a
 * frame grabber's GenApi stack, a GenTL producer) calls to find our camera on a Camera Link serial
 * port it owns, fetch the camera's GenApi XML and read and write the camera's features as
 * registers. Declared here from the interface's public reference documentation: C linkage, the
 * C calling convention on every entry point, the serial port handed in as an ISerial object whose
 * four methods are called through its virtual table.
 *
 * One connection per probed port: clpProbeDevice opens a camera session over the caller's port
 * (the same open sequence as KvOpenCamera) and hands out a cookie; every later call names it;
 * clpDisconnect closes the session as KvCloseCamera does (the configuration file is written). */
#ifndef KV_CLPROTOCOL_H
#define KV_CLPROTOCOL_H

#include <stdint.h>

#if defined(_WIN32)
#define CLPROTOCOL __cdecl
#define CLPROTOCOLEXPORT __declspec(dllexport)
#else
#define CLPROTOCOL
#define CLPROTOCOLEXPORT __attribute__((visibility("default")))
#endif

typedef char CLINT8;
typedef int32_t CLINT32;
typedef uint32_t CLUINT32;
typedef int64_t CLINT64;
typedef uint32_t CLBOOL;

#ifdef __cplusplus
/* The caller's serial port. Only the order of the four methods matters to the binary interface:
 * the runtime builds the object, we call through its table. No destructor is declared on purpose:
 * a virtual one would shift the table. Statuses are the Camera Link serial API's (CL_ERR_...). */
class ISerial {
public:
    /* Reads exactly *bufferSize bytes, or fails with CL_ERR_TIMEOUT after serialTimeOut ms. */
    virtual CLINT32 CLPROTOCOL clSerialRead(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut) = 0;
    /* Writes *bufferSize bytes; sets *bufferSize to the count written. */
    virtual CLINT32 CLPROTOCOL clSerialWrite(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut) = 0;
    /* The port's baud rates as a mask of the Camera Link codes (1 = 9600 ... 128 = 921600). */
    virtual CLINT32 CLPROTOCOL clGetSupportedBaudRates(CLUINT32* baudRates) = 0;
    /* Sets one Camera Link baud-rate code. */
    virtual CLINT32 CLPROTOCOL clSetBaudRate(CLUINT32 baudRate) = 0;
};
extern "C" {
#else
typedef struct ISerial ISerial;
#endif

/* The Camera Link serial API's statuses that the library passes on or returns itself (the same
 * values as every serial library's header). */
#ifndef CL_ERR_NO_ERR
#define CL_ERR_NO_ERR 0
#define CL_ERR_BUFFER_TOO_SMALL (-10001)
#define CL_ERR_TIMEOUT (-10004)
#define CL_ERR_ERROR_NOT_FOUND (-10007)
#endif

/* Statuses beyond the Camera Link serial API's (0 success, -10001 buffer too small, -10004 time-out,
 * -10099 entry point missing, ...): those of the CLProtocol interface, and ours (-10200 on).
 * clpGetErrorText gives the text of every one, so a runtime shows them whatever their numbers.
 * The values for an invalid pointer, device ID and cookie are those the interface's public
 * reference documentation lists, since a runtime compares statuses with them. It gave no values
 * for the two after them; they are to be compared with the interface's header when a licensed
 * copy is at hand. */
#define CL_ERR_INVALID_PTR (-10011)           /* a pointer argument is null */
#define CL_ERR_INVALID_DEVICEID (-20100)      /* the template or ID names no camera of ours */
#define CL_ERR_INVALID_COOKIE (-20103)        /* no connection with that cookie (or it was disconnected) */
#define CL_ERR_PENDING_WRITE (-10030)         /* never returned: every write completes in its call */
#define CL_ERR_PARAM_NOT_SUPPORTED (-10034)   /* clpGetParam/clpSetParam: no such parameter */
#define CLP_ERR_NO_CAMERA (-10200)            /* the port answered no information block */
#define CLP_ERR_WRONG_SIGNATURE (-10201)      /* a full reply without the information block's signature */
#define CLP_ERR_SHORT_REPLY (-10202)          /* the information block reply was cut short */
#define CLP_ERR_INVALID_ADDRESS (-10203)      /* the address range is not one register of the map */
#define CLP_ERR_READ_ONLY (-10204)            /* a write to a read-only register */
#define CLP_ERR_VALUE_REFUSED (-10205)        /* the value is outside the feature's range: nothing sent */
#define CLP_ERR_NOT_AVAILABLE (-10206)        /* the feature has no value now (OverlapRow without overlap) */
#define CLP_ERR_TOO_MANY_CONNECTIONS (-10207) /* every connection slot is in use */
#define CLP_ERR_OPEN_FAILED (-10208)          /* the camera answered but its session could not be set up */
#define CLP_ERR_LONG_REPLY (-10209)           /* more bytes came than the probe asked for: not our camera */
#define CLP_ERR_SERIAL_FAILED (-10210)        /* a read or write of the port failed during the access */
#define CLP_ERR_DRIVER_FAILED (-10211)        /* the camera session failed the call for another reason */

/* Parameters of clpGetParam / clpSetParam. */
#define CLP_DEVICE_BAUDERATE (-1)            /* the port's Camera Link baud-rate code (get and set) */
#define CLP_DEVICE_SUPPORTED_BAUDERATES (-2) /* mask of the codes the port supports (get) */

/* Log levels of clpInitLib; this library writes no log and ignores the logger. */
typedef void(CLPROTOCOL* clp_logger_t)(CLINT32 level, const char* stringFormat, void* argptr);

CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpInitLib(clp_logger_t logger, CLINT32 logLevel);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpCloseLib(void);
/* The device ID templates this library answers, tab-separated (one: "Torvik#KV"). */
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetShortDeviceIDTemplates(CLINT8* pShortDeviceTemplates, CLUINT32* pBufferSize);
/* Probes the port for a camera matching pDeviceIDTemplate (maker#family[#model#version#serial];
 * empty parts match anything), and when it answers connects: the camera's open sequence runs over
 * the port. pDeviceID receives maker#family#model#version#serial, *pCookie the connection. */
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpProbeDevice(ISerial* pSerial, const CLINT8* pDeviceIDTemplate, CLINT8* pDeviceID,
                                                   CLUINT32* pBufferSize, CLUINT32* pCookie, const CLUINT32 TimeOut);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetXMLIDs(ISerial* pSerial, const CLUINT32 Cookie, CLINT8* pXMLIDs,
                                                 CLUINT32* pBufferSize, const CLUINT32 TimeOut);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetXMLDescription(ISerial* pSerial, const CLUINT32 Cookie, const CLINT8* pXMLID,
                                                         CLINT8* pXMLBuffer, CLUINT32* pBufferSize,
                                                         const CLUINT32 TimeOut);
/* One register of the map per call: Address its first byte, BufferSize its width. */
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpReadRegister(ISerial* pSerial, const CLUINT32 Cookie, const CLINT64 Address,
                                                    CLINT8* pBuffer, const CLINT64 BufferSize, const CLUINT32 TimeOut);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpWriteRegister(ISerial* pSerial, const CLUINT32 Cookie, const CLINT64 Address,
                                                     const CLINT8* pBuffer, const CLINT64 BufferSize,
                                                     const CLUINT32 TimeOut);
/* Every write completes within clpWriteRegister, so there is never a write to continue. */
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpContinueWriteRegister(ISerial* pSerial, const CLUINT32 Cookie,
                                                             const CLBOOL ContinueWaiting, const CLUINT32 TimeOut);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetParam(ISerial* pSerial, const CLUINT32 Cookie, const CLINT32 param,
                                                CLINT64* pValue);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpSetParam(ISerial* pSerial, const CLUINT32 Cookie, const CLINT32 param,
                                                const CLINT64 Value);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetErrorText(const CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize,
                                                    const CLUINT32 Cookie);
/* Closes the connection as KvCloseCamera closes a session; a second call gives CL_ERR_INVALID_COOKIE. */
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpDisconnect(const CLUINT32 Cookie);
CLPROTOCOLEXPORT CLINT32 CLPROTOCOL clpGetCLProtocolVersion(CLUINT32* pVersionMajor, CLUINT32* pVersionMinor);

#ifdef __cplusplus
}
#endif

#endif
