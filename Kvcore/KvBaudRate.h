// The baud rate a port is set to: the application's preferred rate when the port supports it,
// else the fastest of a short list of rates that every camera of the family handles.
#ifndef KV_BAUD_RATE_H
#define KV_BAUD_RATE_H

#include "CCLPort.h"

#include <cstdint>

enum class KvBaudFallback {
    Discovery, // 57600, 38400, 19200, then 9600
    Open,      // 115200, 57600, 38400, 19200, then 9600
};

// The rate code for a port supporting `supported`: preferred itself (as stored, unmasked) when
// it shares a bit with the mask, else the first fallback rate in the mask, else 9600 (code 1)
// even when the mask lacks it.
uint32_t KvChooseBaudRate(uint32_t supported, int32_t preferred, KvBaudFallback fallback);

// Asks the port for its supported rates and sets the chosen one (with preferredBaudRate of the
// driver state). Nothing changes when clGetSupportedBaudRates is missing or fails; the result
// of clSetBaudRate is not looked at.
void KvSetPortBaudRate(CCLPort& port, hSerRef serialRef, KvBaudFallback fallback);

#endif
