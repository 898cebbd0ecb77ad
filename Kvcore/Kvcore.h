/*
 * Kvcore.h - public C interface of Kvcore.dll, the driver of the Torvik high-speed camera family.
 *
 * The driver discovers cameras behind the Camera Link serial DLLs of the machine's frame
 * grabbers, controls them over the serial channel, and corrects raw 8-bit frames with the
 * offset and gain maps of each camera's calibration file.
 *
 * Threading: the library starts no threads. The four image functions (KvImageOpen, KvImageClose,
 * KvImageCorrectData, KvImageGetCorrectionBuffer) may be called from any number of threads at
 * once, with each other and with the camera functions, as long as one correction handle is used
 * by one thread at a time: distinct handles share nothing that changes. Open one handle per
 * thread to correct frames on several threads. All other functions (discovery, the camera
 * sessions, the system parameter, KvGetVersion, KvLoadDriver, KvUnloadDriver) are made from one
 * thread at a time. While a camera is busy loading a block, the driver dispatches that thread's
 * window messages; do not call the driver again from a message handler during such a wait.
 *
 * Structures are packed as the platform packs them by default (no padding occurs in
 * KvCameraDescriptor: every field is 4 bytes wide). Integers are 32 bits wide; strings are
 * narrow (ANSI) and NUL-terminated.
 */
#ifndef KVCORE_H
#define KVCORE_H

#include <stddef.h>
#include <stdint.h>

/* KV_CALL is the calling convention of every export (x64 Windows has only one; the macro keeps
 * declarations uniform for tools that parse them). KV_API marks the exports: applications import
 * them, the library itself (built with KVCORE_BUILD) exports them. */
#if defined(_WIN32)
#define KV_CALL __stdcall
#if defined(KVCORE_BUILD)
#define KV_API __declspec(dllexport)
#elif defined(KVCORE_STATIC)
#define KV_API
#else
#define KV_API __declspec(dllimport)
#endif
#else
/* Elsewhere (Linux) the exports are the library's visible symbols; all else stays hidden. */
#define KV_CALL
#if defined(__GNUC__)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this interface: raised when exports, codes or structures change. The file version
 * of Kvcore.dll (KvGetVersion) follows the kit's releases instead. */
#define KV_API_VERSION 1

/* ---- Status codes: every export returns one. No export returns a negative value. ---- */
typedef int32_t KvStatus;
#define KV_SUCCESS 0                 /* the operation was carried out */
#define KV_ERROR_DEVICE 1            /* the camera's serial port cannot be used, or a transfer failed */
#define KV_ERROR_INVALID_ARG 2       /* a required pointer is null, a count is zero, or an argument is out of range */
#define KV_ERROR_NOT_FOUND 3         /* no camera of the last discovery has the key, or the port gave no reference */
#define KV_ERROR_INVALID_HANDLE 5    /* the handle is null */
#define KV_ERROR_INVALID_ID 6        /* unknown system parameter, parameter, information item or command */
#define KV_ERROR_INVALID_VALUE 7     /* the value is rejected */
#define KV_ERROR_NOT_AVAILABLE 8     /* the quantity cannot be given for this camera or its settings */
#define KV_ERROR_NO_BUFFER 9         /* the requested correction map does not exist */
#define KV_ERROR_BUFFER_TOO_SMALL 10 /* the caller's buffer is smaller than the requested map */
#define KV_ERROR_NO_MEMORY 11        /* an object, list entry, map or work buffer could not be allocated */

/* ---- System parameters (KvGetSystemParameter, KvSetSystemParameter) ---- */
/* The Camera Link baud-rate code that discovery and camera open try first, or 0 for none. */
#define KV_SYSPARAM_BAUD_RATE 100

/* Camera Link baud-rate codes: one bit per rate. */
#define KV_BAUD_9600 1
#define KV_BAUD_19200 2
#define KV_BAUD_38400 4
#define KV_BAUD_57600 8
#define KV_BAUD_115200 16
#define KV_BAUD_230400 32
#define KV_BAUD_460800 64
#define KV_BAUD_921600 128

/* ---- Acquisition parameters (KvGetParameterAttribute, KvGetParameter, KvSetParameter) ---- */
#define KV_PARAM_EXPOSURE 0            /* microseconds, 1 .. Period - 1 */
#define KV_PARAM_PERIOD 1              /* microseconds, minimum period .. 100000 (class 1) or 50000 (class 2) */
#define KV_PARAM_GAIN 2                /* 0 .. 3 */
#define KV_PARAM_RECORD_MODE 3         /* 0 or 1 */
#define KV_PARAM_SYNC_IN_CFG 4         /* 0 .. 4 */
#define KV_PARAM_ROI_Y0 5              /* first row, 0 .. height - 9 */
#define KV_PARAM_ROI_Y1 6              /* last row, 7 .. height - 1 */
#define KV_PARAM_ROI_MODE 7            /* 0 = row range, 1 = row mask (when supported) */
#define KV_PARAM_ROW_MASK 8            /* height bytes, non-zero = row selected */
#define KV_PARAM_EXP_MODE 9            /* 0 or 1 */
#define KV_PARAM_PIX_GAIN 10           /* 0 .. 2 */
#define KV_PARAM_OVERLAP_ROW 11        /* read only */
#define KV_PARAM_MODE_INDEX 12         /* read only */
#define KV_PARAM_MODE_GROUP 13         /* read only */
#define KV_PARAM_TRIGGER_IN_CFG 14     /* 0 .. 3 */
#define KV_PARAM_POST_TRIGGER_FRAME 15 /* frames */
#define KV_PARAM_COUNT 16

/* ---- Information items (KvGetCameraInfo) ---- */
#define KV_INFO_CAMERA_KEY 0
#define KV_INFO_SENSOR_CLASS 1
#define KV_INFO_MODEL_CODE 2
#define KV_INFO_CAMERA_NUMBER 3
#define KV_INFO_CONFIG_CODE 4
#define KV_INFO_GRABBER_TAG 5
#define KV_INFO_WIDTH 6
#define KV_INFO_HEIGHT 7
#define KV_INFO_FIRMWARE_VERSION 8
#define KV_INFO_CALIBRATION_FILE 9
#define KV_INFO_ROW_MASK_SUPPORT 10
#define KV_INFO_SENSOR_VARIANT 11
#define KV_INFO_RESERVED 12
#define KV_INFO_REFERENCE_COLUMNS 13
#define KV_INFO_CLASS1_FLAG 14

/* ---- Commands (KvSendCommand) ---- */
#define KV_CMD_START 0   /* prepare and start a recording; with RecordMode 0 also trigger it */
#define KV_CMD_STOP 1    /* stop the recording */
#define KV_CMD_TRIGGER 2 /* software trigger, unless TriggerInCfg is 3 */
#define KV_CMD_RESET 3   /* strobe reset; class-2 cameras are set up again */

/* ---- Correction flags (KvImageCorrectData, KvImageGetCorrectionBuffer) ---- */
#define KV_CORRECT_OFFSET 1     /* offset stage; in KvImageGetCorrectionBuffer: the offset map */
#define KV_CORRECT_GAIN 2       /* gain stage, only together with KV_CORRECT_OFFSET; or the gain map */
#define KV_CORRECT_REPAIR_ROW 4 /* replace the repair row by its neighbours */

/* Reference bytes in front of every raw row of a sensor-variant-3 camera. */
#define KV_REFERENCE_COLUMNS 32

/* ---- Camera descriptor: one camera found by KvEnumCameras. 180 bytes, little-endian. ---- */
typedef struct KvCameraDescriptor {
    uint32_t structSize;      /* always 180 */
    uint32_t isOpen;          /* 0 in discovered descriptors */
    uint32_t cameraKey;       /* key for KvOpenCamera: serial DLL key base + port index */
    uint32_t sensorClass;     /* 1: 1280 x 1024 sensor; 2: 1728-row sensor */
    uint32_t sensorVariant;   /* 1, 2 or 3 (3 has KV_REFERENCE_COLUMNS reference bytes per row) */
    uint32_t modelCode;       /* from the camera's information block */
    uint32_t cameraNumber;    /* names the configuration and calibration files */
    uint32_t configCode;      /* from the camera's information block */
    uint32_t grabberTag;      /* frame-grabber maker of the serial DLL, 0 if unknown */
    uint32_t width;           /* image width in pixels: 1280, 2320 or 2288 */
    uint32_t height;          /* image height in rows: 1024 or 1728 */
    uint32_t firmwareVersion; /* camera register 3; 1 when it cannot be read */
    uint32_t class1Flag;      /* 1 for sensor class 1 */
    char portIdentifier[128]; /* the serial DLL's text for the port, NUL-terminated */
} KvCameraDescriptor;

#define KV_CAMERA_DESCRIPTOR_SIZE 180

/* The layout crosses the library boundary byte by byte: keep it fixed. */
#if defined(__cplusplus)
#define KV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
KV_STATIC_ASSERT(sizeof(KvCameraDescriptor) == KV_CAMERA_DESCRIPTOR_SIZE, "KvCameraDescriptor is 180 bytes");
KV_STATIC_ASSERT(offsetof(KvCameraDescriptor, cameraKey) == 8, "cameraKey at 8");
KV_STATIC_ASSERT(offsetof(KvCameraDescriptor, grabberTag) == 32, "grabberTag at 32");
KV_STATIC_ASSERT(offsetof(KvCameraDescriptor, firmwareVersion) == 44, "firmwareVersion at 44");
KV_STATIC_ASSERT(offsetof(KvCameraDescriptor, class1Flag) == 48, "class1Flag at 48");
KV_STATIC_ASSERT(offsetof(KvCameraDescriptor, portIdentifier) == 52, "portIdentifier at 52");
#undef KV_STATIC_ASSERT

/* Opaque handles: pointers to objects of the library, checked only for null. */
typedef struct KvCamera* KvCameraHandle;
typedef struct KvImage* KvImageHandle;

/* ---- Driver ---- */

/* Reports the first two numbers of Kvcore.dll's file version.
 * major, minor: out, must not be NULL (else KV_ERROR_INVALID_ARG, nothing written).
 * Returns KV_SUCCESS; when the version resource cannot be read the outputs keep their values. */
KV_API KvStatus KV_CALL KvGetVersion(uint16_t* major, uint16_t* minor);

/* Does nothing and is not needed before any other call. Returns KV_SUCCESS. */
KV_API KvStatus KV_CALL KvLoadDriver(void);

/* Forgets the cameras of the last discovery and the lists of open cameras and correction
 * objects. Open cameras and correction objects stay usable and must still be closed.
 * Returns KV_SUCCESS. */
KV_API KvStatus KV_CALL KvUnloadDriver(void);

/* Reads system parameter id into *value.
 * Returns KV_ERROR_INVALID_ID for an id other than KV_SYSPARAM_BAUD_RATE, then
 * KV_ERROR_INVALID_ARG when value is NULL, else KV_SUCCESS. */
KV_API KvStatus KV_CALL KvGetSystemParameter(int32_t id, int32_t* value);

/* Sets system parameter id. KV_SYSPARAM_BAUD_RATE takes one baud-rate code, or 0 for no
 * preference. Returns KV_ERROR_INVALID_ID for another id, KV_ERROR_INVALID_VALUE for a
 * non-zero value whose low 8 bits are all 0, else KV_SUCCESS. */
KV_API KvStatus KV_CALL KvSetSystemParameter(int32_t id, int32_t value);

/* ---- Discovery ---- */

/* Discovers the cameras on every port of every Camera Link serial DLL of directory (NULL: the
 * Camera Link serial directory of the machine) and copies up to *count descriptors into cameras.
 * cameras: out, room for *count descriptors, must not be NULL.
 * count: in/out, must not be NULL or 0; set to the number of descriptors written.
 * Returns KV_ERROR_INVALID_ARG for a bad argument (the previous discovery stays), else
 * KV_SUCCESS, also when no camera is found. */
KV_API KvStatus KV_CALL KvEnumCameras(const char* directory, KvCameraDescriptor* cameras, uint32_t* count);

/* ---- Camera session ---- */

/* Opens the camera of the last discovery with the given key.
 * camera: out, must not be NULL (else KV_ERROR_INVALID_ARG).
 * Returns KV_SUCCESS, KV_ERROR_NOT_FOUND (unknown key, or the port gave no reference),
 * KV_ERROR_DEVICE (the serial DLL or port cannot be used) or KV_ERROR_NO_MEMORY. A failed open
 * leaves nothing behind. */
KV_API KvStatus KV_CALL KvOpenCamera(uint32_t cameraKey, KvCameraHandle* camera);

/* Saves the camera's configuration file, closes its port and destroys the session.
 * Returns KV_ERROR_INVALID_HANDLE for NULL, else KV_SUCCESS. */
KV_API KvStatus KV_CALL KvCloseCamera(KvCameraHandle camera);

/* Reads information item (KV_INFO_...) into *value; *value2 is always set to 0.
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG (an output is NULL),
 * KV_ERROR_INVALID_ID (unknown item) or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvGetCameraInfo(KvCameraHandle camera, int32_t item, int32_t* value, int32_t* value2);

/* Reads the range [*minimum, *maximum] of a parameter (KV_PARAM_...) as it is now.
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG (an output is NULL),
 * KV_ERROR_INVALID_ID (parameter above 15) or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvGetParameterAttribute(KvCameraHandle camera, uint32_t parameter, uint32_t* minimum,
                                                uint32_t* maximum);

/* Reads a parameter. value: out, one uint32_t, or a buffer of height bytes for
 * KV_PARAM_ROW_MASK; must not be NULL. extra: out, optional (may be NULL).
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG, KV_ERROR_INVALID_ID,
 * KV_ERROR_NOT_AVAILABLE (cannot be given for this camera or its settings) or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvGetParameter(KvCameraHandle camera, uint32_t parameter, void* value, uint32_t* extra);

/* Sets a parameter and writes it to the camera. For KV_PARAM_ROW_MASK, value and valueHigh are
 * the low and high 32 bits of the address of a buffer of height bytes; other parameters ignore
 * valueHigh. Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ID (unknown or read-only
 * parameter), KV_ERROR_INVALID_VALUE (out of range), KV_ERROR_INVALID_ARG (null row mask) or
 * KV_SUCCESS. */
KV_API KvStatus KV_CALL KvSetParameter(KvCameraHandle camera, int32_t parameter, uint32_t value, uint32_t valueHigh);

/* Sends a command (KV_CMD_...). Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ID or
 * KV_SUCCESS. */
KV_API KvStatus KV_CALL KvSendCommand(KvCameraHandle camera, int32_t command);

/* Reads bit 0 of the camera's status register into *status (1 when the camera does not answer).
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG (status NULL) or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvGetStatus(KvCameraHandle camera, int32_t* status);

/* Reads (write 0) or programs (write non-zero) the camera's 512-byte information block.
 * Reading: block receives 504 bytes (it must hold them; length is not used), with the current
 * values of camera registers 2 and 3 as 16-bit words at offsets 0xD4 and 0xD6.
 * Writing: the first length bytes of block (0 to 512, carrying the "VINF" signature at offset 2),
 * followed by zeros, are programmed; the call returns when the camera is done, or after 10 s.
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_DEVICE (no port, a block without signature, or the
 * transfer failed), KV_ERROR_INVALID_ARG (block NULL, or a write length outside 0 .. 512) or
 * KV_SUCCESS. */
KV_API KvStatus KV_CALL KvReadWriteEEPROM(KvCameraHandle camera, int32_t write, void* block, int32_t length);

/* ---- Image correction ---- */

/* Creates a correction object for a camera number and sensor variant (1, 2 or 3).
 * image: out, must not be NULL (else KV_ERROR_INVALID_ARG).
 * Returns KV_SUCCESS or KV_ERROR_NO_MEMORY. */
KV_API KvStatus KV_CALL KvImageOpen(uint32_t cameraNumber, int32_t sensorVariant, KvImageHandle* image);

/* Destroys a correction object and its maps. Returns KV_ERROR_INVALID_HANDLE or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvImageClose(KvImageHandle image);

/* Corrects one raw frame of the window (roiLeft, roiTop, roiWidth, roiHeight) of the sensor.
 * raw: roiHeight rows of (reference columns + roiWidth) bytes, must not be NULL. corrected: out,
 * roiWidth x roiHeight bytes, must not be NULL. flags: KV_CORRECT_... Maps are read from the
 * calibration file only when offsetIndex or gainIndex differs from the last one asked for.
 * Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG (a NULL buffer, or a window larger than
 * the sensor or reaching beyond it; nothing is written), KV_ERROR_NO_MEMORY or KV_SUCCESS. */
KV_API KvStatus KV_CALL KvImageCorrectData(KvImageHandle image, const uint8_t* raw, uint8_t* corrected,
                                           uint32_t offsetIndex, uint32_t gainIndex, uint32_t repairRow,
                                           uint32_t roiLeft, uint32_t roiTop, uint32_t roiWidth, uint32_t roiHeight,
                                           uint32_t flags, int32_t lowerRowsOffset);

/* Copies a whole offset map (flags with KV_CORRECT_OFFSET: width x height bytes) or gain map
 * (KV_CORRECT_GAIN: width x height 16-bit values) of item mapIndex into buffer of bufferLength
 * bytes, after loading item mapIndex into it. Returns KV_ERROR_INVALID_HANDLE, KV_ERROR_INVALID_ARG
 * (neither flag, or buffer NULL), KV_ERROR_NO_BUFFER (the object has no map of that kind yet: before
 * the first correction that ran the offset stage), KV_ERROR_BUFFER_TOO_SMALL or KV_SUCCESS. An item
 * the calibration file lacks leaves the map as it was, and the call still succeeds. */
KV_API KvStatus KV_CALL KvImageGetCorrectionBuffer(KvImageHandle image, uint32_t mapIndex, uint32_t flags, void* buffer,
                                                   uint32_t bufferLength);

#ifdef __cplusplus
}
#endif

#endif /* KVCORE_H */
