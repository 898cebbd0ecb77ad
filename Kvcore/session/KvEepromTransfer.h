// The transfer behind KvReadWriteEEPROM: reading the information block with the two live
// register words, and programming a new block into the camera's EEPROM.
#pragma once

#include "CCLPort.h"

#include <cstdint>

// Reads the information block (write 0; block holds 504 bytes, with the live values of
// registers 2 and 3 at 0xD4 and 0xD6) or programs the first length bytes of block (at most
// 512, followed by zeros) into the camera's EEPROM. Results: 0; -1 for a block without
// signature, a frame that cannot be sent, or a camera that stays busy for 10 seconds; the
// transport results of ReadInfoBlock and ReadRegister.
int32_t KvTransferEeprom(CCLPort& port, hSerRef serialRef, int32_t write, uint8_t* block, int32_t length);
