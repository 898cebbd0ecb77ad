/* The Camera Link serial API: the types, entry points, status codes and baud-rate codes that
 * every frame grabber's serial DLL ("clser*.dll") exports. Written from the public Camera Link
 * standard; the kit loads these DLLs at run time, so the entry points appear here both as
 * declarations (for a DLL of our own that exports them) and as pointer types (for binding). */
#ifndef CLSERIAL_API_H
#define CLSERIAL_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The standard fixes C calling convention for every entry point. */
#if defined(_WIN32)
#define CLSERIALCC __cdecl
#else
#define CLSERIALCC
#endif

typedef char CLINT8; /* text and byte buffers */
typedef uint8_t CLUINT8;
typedef int32_t CLINT32;
typedef uint32_t CLUINT32;
typedef void* hSerRef; /* the DLL's serial reference for one open port */

/* Status codes. Every entry point except clSerialClose returns one. */
#define CL_ERR_NO_ERR 0
#define CL_ERR_BUFFER_TOO_SMALL (-10001)
#define CL_ERR_MANU_DOES_NOT_EXIST (-10002)
#define CL_ERR_PORT_IN_USE (-10003)
#define CL_ERR_TIMEOUT (-10004)
#define CL_ERR_INVALID_INDEX (-10005)
#define CL_ERR_INVALID_REFERENCE (-10006)
#define CL_ERR_ERROR_NOT_FOUND (-10007)
#define CL_ERR_BAUD_RATE_NOT_SUPPORTED (-10008)
#define CL_ERR_OUT_OF_MEMORY (-10009)
#define CL_ERR_UNABLE_TO_LOAD_DLL (-10098)
#define CL_ERR_FUNCTION_NOT_FOUND (-10099)

/* Baud-rate codes: one bit per rate, combined into masks by clGetSupportedBaudRates. */
#define CL_BAUDRATE_9600 1u
#define CL_BAUDRATE_19200 2u
#define CL_BAUDRATE_38400 4u
#define CL_BAUDRATE_57600 8u
#define CL_BAUDRATE_115200 16u
#define CL_BAUDRATE_230400 32u
#define CL_BAUDRATE_460800 64u
#define CL_BAUDRATE_921600 128u

/* Versions of the standard that clGetManufacturerInfo reports. */
#define CL_DLL_VERSION_NO_VERSION 1u
#define CL_DLL_VERSION_1_0 2u
#define CL_DLL_VERSION_1_1 3u

/* Pointer types of the entry points, in the order in which the kit binds them.
 * Sizes are in/out: the caller passes its buffer size, the DLL returns the count it used. */
typedef CLINT32(CLSERIALCC* PFN_clSerialInit)(CLUINT32 serialIndex, hSerRef* serialRef);
typedef CLINT32(CLSERIALCC* PFN_clSerialRead)(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                              CLUINT32 serialTimeout);
typedef CLINT32(CLSERIALCC* PFN_clSerialWrite)(hSerRef serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                               CLUINT32 serialTimeout);
typedef void(CLSERIALCC* PFN_clSerialClose)(hSerRef serialRef);
typedef CLINT32(CLSERIALCC* PFN_clFlushPort)(hSerRef serialRef);
typedef CLINT32(CLSERIALCC* PFN_clGetNumBytesAvail)(hSerRef serialRef, CLUINT32* numBytes);
typedef CLINT32(CLSERIALCC* PFN_clGetSupportedBaudRates)(hSerRef serialRef, CLUINT32* baudRates);
typedef CLINT32(CLSERIALCC* PFN_clSetBaudRate)(hSerRef serialRef, CLUINT32 baudRate);
typedef CLINT32(CLSERIALCC* PFN_clGetErrorText)(CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize);
typedef CLINT32(CLSERIALCC* PFN_clGetManufacturerInfo)(CLINT8* manufacturerName, CLUINT32* bufferSize,
                                                       CLUINT32* version);
typedef CLINT32(CLSERIALCC* PFN_clGetNumSerialPorts)(CLUINT32* numSerialPorts);
typedef CLINT32(CLSERIALCC* PFN_clGetNumPorts)(CLUINT32* numPorts);
typedef CLINT32(CLSERIALCC* PFN_clGetSerialPortIdentifier)(CLUINT32 serialIndex, CLINT8* portId, CLUINT32* bufferSize);

#ifdef __cplusplus
}
#endif

#endif
