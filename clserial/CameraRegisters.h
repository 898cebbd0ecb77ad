// Camera registers by number (decimal), beyond the transport registers of ClProtocol.h. The
// driver writes them; the simulated camera keeps and decodes them.
#pragma once

#include "ClProtocol.h"

#include <cstdint>

constexpr uint8_t REG_CONTROL = 1;          // control bits: sync-in, exposure mode, recording, row mask
constexpr uint8_t REG_TRIGGER_IN = 2;       // trigger input configuration
constexpr uint8_t REG_VERSION = 3;          // firmware version (read only)
constexpr uint8_t REG_DAC_SERIAL = 8;       // bias DAC serial line: bit 0 data, bit 1 clock, bit 2 select
constexpr uint8_t REG_PIX_GAIN = 44;        // pixel gain
constexpr uint8_t REG_ROW_LIST_START = 104; // 1 starts a new row list
constexpr uint8_t REG_ROW_LIST_LOW = 105;   // low byte of the next selected row
constexpr uint8_t REG_ROW_LIST_HIGH = 106;  // its high byte: adds the row to the list
constexpr uint8_t REG_STROBE = 254;         // strobe pulse: 1, then 0

// Bits of REG_DAC_SERIAL.
constexpr uint8_t DAC_LINE_DATA = 0x01;
constexpr uint8_t DAC_LINE_CLOCK = 0x02;
constexpr uint8_t DAC_LINE_SELECT = 0x04;
