// The camera's serial line: how bytes travel as characters, the three frames, the registers
// and commands that the transport itself uses, and the information block's fixed facts.
// Shared by the driver (which sends frames) and the simulated camera (which decodes them).
#pragma once

#include <cstddef>
#include <cstdint>

// Tags of the high character: bits 7..5 name what the byte is, bit 0 is always set.
constexpr uint8_t TAG_READ_ADDR = 0x61;  // register number to be read
constexpr uint8_t TAG_WRITE_ADDR = 0xA1; // register number to be written
constexpr uint8_t TAG_DATA = 0x21;       // register value or block data

// Transport registers and commands (the camera's full register map is CameraRegisters.h).
constexpr uint8_t REG_STATUS = 0;        // read: bit 7 set while a command runs
constexpr uint8_t REG_COMMAND = 116;     // a command code written here starts the command
constexpr uint8_t REG_UPLOAD_FLAG = 117; // 1 before commands 2 and 6
constexpr uint8_t REG_BLOCK_DATA = 240;  // its write-address pair heads every block frame
constexpr uint8_t STATUS_BUSY = 0x80;

constexpr uint8_t CMD_LOAD_BLOCK = 2;        // length word n, then n data bytes
constexpr uint8_t CMD_WRITE_EEPROM = 6;      // words 0 and 512, then the 512-byte image
constexpr uint8_t CMD_READ_INFO = 7;         // words 0 and 512; the camera sends its block
constexpr uint8_t CMD_SENSOR_SETUP_WORD = 8; // one 32-bit sensor set-up word

// Serial time-outs in milliseconds.
constexpr uint32_t CL_TIMEOUT_REGISTER_MS = 100; // register frames and single-byte replies
constexpr uint32_t CL_TIMEOUT_BLOCK_MS = 500;    // block frames
constexpr uint32_t CL_TIMEOUT_INFO_MS = 1000;    // the 512-byte information block
constexpr uint32_t CL_INFO_PAUSE_MS = 100;       // camera's preparation time before it sends

// Frame sizes.
constexpr size_t CL_READ_FRAME_SIZE = 2;
constexpr size_t CL_WRITE_FRAME_SIZE = 4;
constexpr size_t CL_BLOCK_BUFFER_SIZE = 8192;                         // one block frame, header included
constexpr int32_t CL_BLOCK_MAX_DATA = (CL_BLOCK_BUFFER_SIZE - 2) / 2; // 4095 data bytes

// Information block.
constexpr size_t CL_INFO_WIRE_SIZE = 512;  // what the camera sends and its EEPROM holds
constexpr size_t CL_INFO_BLOCK_SIZE = 504; // what a read hands out at most
constexpr size_t CL_INFO_SIGNATURE_OFFSET = 2;
// The fields that describe the camera (offsets in bytes, little-endian).
constexpr size_t CL_INFO_CAMERA_NUMBER_OFFSET = 0x08;     // 32-bit
constexpr size_t CL_INFO_MODEL_CODE_OFFSET = 0x0C;        // 8-bit
constexpr size_t CL_INFO_HARDWARE_REVISION_OFFSET = 0x0E; // 16-bit; non-zero: a revised sensor
constexpr size_t CL_INFO_CONFIG_CODE_OFFSET = 0x12;       // 16-bit
constexpr size_t CL_INFO_SENSOR_TYPE_OFFSET = 0x14;       // 16-bit
constexpr uint16_t CL_SENSOR_TYPE_CLASS1 = 5;             // the 1280 x 1024 sensor
// A driver's read of the block carries the live values of registers 2 and 3 here (16-bit).
constexpr size_t CL_INFO_LIVE_REGISTER2_OFFSET = 0xD4;
constexpr size_t CL_INFO_LIVE_REGISTER3_OFFSET = 0xD6;

// Character encoding: low character first, then the high character with the tag.
constexpr uint8_t ClEncodeLow(uint8_t b)
{
    return static_cast<uint8_t>(((b & 0x0F) << 1) | 0x01);
}
constexpr uint8_t ClEncodeHigh(uint8_t b, uint8_t tag)
{
    return static_cast<uint8_t>((b >> 3) | tag);
}

// The frames. `out` has room for the frame; the functions return the character count.
size_t ClBuildReadFrame(uint8_t reg, uint8_t* out);
size_t ClBuildWriteFrame(uint8_t reg, uint8_t value, uint8_t* out);
// A block frame of `length` data bytes needs 2 + 2 x length characters.
size_t ClBuildBlockFrame(const uint8_t* data, size_t length, uint8_t* out);

// Little-endian helpers for the 32-bit words streamed in blocks and the block's fields.
void ClPutLe32(uint32_t value, uint8_t* out);
uint16_t ClGetLe16(const uint8_t* in);
uint32_t ClGetLe32(const uint8_t* in);

// True when the NUL-terminated text at byte 2 of the block is "VINF" in any case.
bool ClHasInfoSignature(const uint8_t* block);
