// The camera registers only the driver's session writes, beyond the shared register map
// (CameraRegisters.h): one byte each; multi-byte values go to consecutive registers, least
// significant byte first.
#ifndef KV_REGISTERS_H
#define KV_REGISTERS_H

#include "CameraRegisters.h"

#include <cstdint>

constexpr uint8_t REG_IDLE_TICKS = 4;       // 4..7: idle ticks of a period
constexpr uint8_t REG_ROI_FIRST = 12;       // 12, 13: first row
constexpr uint8_t REG_ROI_LAST = 16;        // 16, 17: last row
constexpr uint8_t REG_RECORD_SETUP = 26;    // 19 before a recording
constexpr uint8_t REG_RECORD_START = 28;    // 28..31: 0 before a recording
constexpr uint8_t REG_POST_TRIGGER = 36;    // 36..38: frames after the trigger, minus one
constexpr uint8_t REG_PERIOD_TICKS = 40;    // 40..43: period ticks minus 3
constexpr uint8_t REG_CLASS1_TIMING_C = 48; // third class-1 timing value
constexpr uint8_t REG_ROW_GAP = 76;         // 76..78: gap clocks (firmware 18 on)
constexpr uint8_t REG_CLASS1_TIMING_A = 80; // first class-1 timing value
constexpr uint8_t REG_CLASS1_TIMING_B = 81; // second class-1 timing value
constexpr uint8_t REG_SENSOR_TABLE = 84;    // 84..95: class-2 sensor table

// Recording command codes, written to REG_STATUS.
constexpr uint8_t REC_START = 0;
constexpr uint8_t REC_STOP = 1;
constexpr uint8_t REC_TRIGGER = 8;

// Bits of REG_CONTROL.
constexpr uint32_t CTRL_SYNC_ON = 0x01;
constexpr uint32_t CTRL_SYNC_EDGE = 0x02;  // SyncInCfg 3 and 4
constexpr uint32_t CTRL_SYNC_LEVEL = 0x04; // SyncInCfg 2 and 4
constexpr uint32_t CTRL_EXP_MODE = 0x08;
constexpr uint32_t CTRL_ALWAYS = 0x10;
constexpr uint32_t CTRL_RECORD = 0x60;
constexpr uint32_t CTRL_ROW_MASK = 0x80;

#endif
