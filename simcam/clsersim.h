/* clsersim.dll, the simulated camera: a Camera Link serial DLL whose ports hold simulated
 * cameras of the Torvik family. Besides the standard serial API it exports the functions below,
 * which let a test or a developer look at the camera's side of the line: what the camera
 * received (registers, decoded bias DAC words, row list, EEPROM, streamed words, the order of
 * register writes and commands) and inject faults at run time.
 *
 * A test that loads Kvcore.dll (which loads clsersim.dll from the serial directory) reaches the
 * same loaded copy with GetModuleHandleA("clsersim.dll") and GetProcAddress; or it links the
 * import library. Ports are numbered as the serial API numbers them (0 = first port).
 *
 * Every function returns SIM_OK (0) or a negative SIM_ERROR_* code; outputs are written only on
 * SIM_OK. The state lives in the DLL from its first use to its unload; calls are not
 * synchronised, so use the DLL from one thread at a time. */
#ifndef CLSERSIM_H
#define CLSERSIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)
#define SIM_API
#elif defined(CLSERSIM_BUILD)
#define SIM_API __declspec(dllexport)
#else
#define SIM_API __declspec(dllimport)
#endif

#define SIM_OK 0
#define SIM_ERROR_PORT (-1)      /* no such port */
#define SIM_ERROR_NO_CAMERA (-2) /* the port holds no camera */
#define SIM_ERROR_ARGUMENT (-3)  /* a null pointer or a value out of range */
#define SIM_ERROR_SMALL (-4)     /* the buffer is too small; the count says how much is needed */
#define SIM_ERROR_FILE (-5)      /* a file could not be written */

/* Faults, one bit each; combine them. Line faults act on the next call. */
#define SIM_FAULT_INIT_FAILS 0x0001u      /* clSerialInit returns CL_ERR_PORT_IN_USE */
#define SIM_FAULT_NULL_REFERENCE 0x0002u  /* clSerialInit succeeds with a null reference */
#define SIM_FAULT_NO_ANSWER 0x0004u       /* the camera takes frames but never replies */
#define SIM_FAULT_WRITE_TIMEOUT 0x0008u   /* clSerialWrite returns CL_ERR_TIMEOUT, sends nothing */
#define SIM_FAULT_READ_TIMEOUT 0x0010u    /* clSerialRead returns CL_ERR_TIMEOUT, reads nothing */
#define SIM_FAULT_WRONG_SIGNATURE 0x0020u /* the information block is sent with "VINX" */
#define SIM_FAULT_BUSY_FOREVER 0x0040u    /* status bit 7 never clears after commands 2 and 6 */
#define SIM_FAULT_GARBAGE_ANSWER 0x0080u  /* every reply byte is replaced by noise */
#define SIM_FAULT_SHORT_ANSWER 0x0100u    /* replies lose their second half (a 1-byte reply: all) */
#define SIM_FAULT_LONG_ANSWER 0x0200u     /* 16 extra bytes (0x5A) follow every reply */

/* How a port's camera is connected. A camera that is not connected is silent: the host's frames
 * reach nothing and its reads time out as on an empty port; bytes on their way are lost. */
#define SIM_LINK_CONNECTED 0u /* answers */
#define SIM_LINK_POWER_OFF 1u /* silent; connecting it again powers it up at its power-up state */
#define SIM_LINK_UNPLUGGED 2u /* cable pulled: silent; connected again it keeps its state */

/* One register write as the camera received it. */
typedef struct SimRegisterWrite {
    uint8_t reg;
    uint8_t value;
} SimRegisterWrite;

/* One command written to register 116, with the block data streamed before it. */
typedef struct SimCommand {
    uint8_t code;           /* the command code */
    uint8_t uploadFlag;     /* register 117 when the command started */
    uint16_t reserved;      /* 0 */
    uint32_t streamedBytes; /* data bytes streamed in block frames since the previous command */
    uint32_t word0;         /* the first 32-bit word streamed (little-endian), 0 if fewer bytes */
    uint32_t word1;         /* the second 32-bit word streamed, 0 if fewer bytes */
} SimCommand;

/* What the camera of a port received since the last reset. */
typedef struct SimCounters {
    uint32_t registerReads;  /* register-read frames */
    uint32_t registerWrites; /* register-write frames */
    uint32_t blockFrames;    /* block frames (headers of register 240) */
    uint32_t blockBytes;     /* data bytes in block frames */
    uint32_t commands;       /* commands started through register 116 */
    uint32_t dacTransfers;   /* complete 32-bit transfers on the bias DAC line (register 8) */
    uint32_t dacErrors;      /* DAC transfers that ended with a bit count other than 32 */
    uint32_t badCharacters;  /* characters that fit no frame */
    uint32_t statusPolls;    /* reads of register 0 */
    uint32_t flushes;        /* clFlushPort calls */
} SimCounters;

/* Number of ports of the simulated grabber. */
SIM_API int32_t SimGetPortCount(uint32_t* count);

/* A camera register as the camera holds it (register 0: the last value written to it). */
SIM_API int32_t SimReadRegister(uint32_t port, uint32_t reg, uint8_t* value);
/* Sets a camera register, e.g. the firmware version in register 3; not logged as a write. */
SIM_API int32_t SimWriteRegister(uint32_t port, uint32_t reg, uint8_t value);

/* The last 32-bit word the bias DACs latched for each channel index 0..7 (channel address 1..8
 * in bits 15-12 of the low word), 0 for a channel never loaded. */
SIM_API int32_t SimGetDacWords(uint32_t port, uint32_t words[8]);
/* The 10-bit codes of the 16 bias rows: rows 0..7 from the low words, 8..15 from the high. */
SIM_API int32_t SimGetDacCodes(uint32_t port, uint16_t codes[16]);

/* The row list built through registers 104 to 106, in the order received. */
SIM_API int32_t SimGetRowList(uint32_t port, uint16_t* rows, uint32_t capacity, uint32_t* count);

/* The camera's EEPROM image (its information block, 512 bytes). */
SIM_API int32_t SimGetEeprom(uint32_t port, uint8_t image[512]);
SIM_API int32_t SimSetEeprom(uint32_t port, const uint8_t image[512]);

/* The sensor set-up word of the last command 8. */
SIM_API int32_t SimGetSetupWord(uint32_t port, uint32_t* word);
/* The data of the last block load (command 2); count receives its length. */
SIM_API int32_t SimGetLastBlock(uint32_t port, uint8_t* data, uint32_t capacity, uint32_t* count);

SIM_API int32_t SimGetCounters(uint32_t port, SimCounters* counters);

/* The register writes in the order received, from number `first` on. total receives the number
 * logged since the last reset (the log keeps the first 1 000 000). */
SIM_API int32_t SimGetRegisterWrites(uint32_t port, uint32_t first, SimRegisterWrite* writes, uint32_t capacity,
                                     uint32_t* copied, uint32_t* total);
/* The commands in the order received (the log keeps the first 100 000). */
SIM_API int32_t SimGetCommands(uint32_t port, SimCommand* commands, uint32_t capacity, uint32_t* copied,
                               uint32_t* total);

/* The baud-rate code last set with clSetBaudRate (CL_BAUDRATE_9600 until then), the number of
 * open references of the port, and the supported mask that clGetSupportedBaudRates reports. */
SIM_API int32_t SimGetBaudRate(uint32_t port, uint32_t* code);
SIM_API int32_t SimGetOpenCount(uint32_t port, uint32_t* count);
SIM_API int32_t SimSetBaudRates(uint32_t port, uint32_t mask);

/* Sets the status bits 0..6 that reads of register 0 report (bit 7 is the busy bit). */
SIM_API int32_t SimSetStatusBits(uint32_t port, uint8_t bits);
/* Number of status polls that report busy after each command 2 or 6 (default 3). */
SIM_API int32_t SimSetBusyPolls(uint32_t port, uint32_t polls);
/* Replaces the port's faults (SIM_FAULT_* bits; 0 clears them). */
SIM_API int32_t SimSetFaults(uint32_t port, uint32_t faults);

/* The camera's connection (SIM_LINK_*). Setting SIM_LINK_CONNECTED on a camera that was powered
 * off gives it its power-up state (registers, EEPROM, logs and counters as configured). */
SIM_API int32_t SimSetLink(uint32_t port, uint32_t link);
SIM_API int32_t SimGetLink(uint32_t port, uint32_t* link);
/* Moves the camera of port `from`, with its state, to the empty port `to`, where it is connected
 * (a camera that was powered off powers up); `from` is empty afterwards. SIM_ERROR_ARGUMENT when
 * `to` holds a camera or is `from`. */
SIM_API int32_t SimMoveCamera(uint32_t from, uint32_t to);

/* Returns one port (or, with SIM_ALL_PORTS, every port) to its configured state: registers,
 * EEPROM, DAC words, row list, logs, counters; faults as configured. Open references stay open. */
#define SIM_ALL_PORTS 0xFFFFFFFFu
SIM_API int32_t SimReset(uint32_t port);

/* The message about the configuration file ("" when it was read without complaint, or none
 * exists), NUL-terminated and cut to size. */
SIM_API int32_t SimGetConfigurationMessage(char* text, uint32_t size);

/* Writes the state of every camera (registers, DAC words, EEPROM, row list) to a text file. */
SIM_API int32_t SimWriteStateDump(const char* path);

#ifdef __cplusplus
}
#endif

#endif
