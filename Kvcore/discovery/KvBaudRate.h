// The baud rate a port is set to: the application's preferred rate when the port supports it,
// else the fastest of a short list of rates that every camera of the family handles.
#ifndef KV_BAUD_RATE_H
#define KV_BAUD_RATE_H

#include "CCLPort.h"
#include "Kvcore.h"

#include <cstdint>

enum class KvBaudFallback {
    Discovery, // 57600, 38400, 19200, then 9600
    Open,      // 115200, 57600, 38400, 19200, then 9600
};

// The rate code for a port supporting `supported`: preferred itself (as stored, unmasked) when
// it shares a bit with the mask, else the first fallback rate in the mask, else 9600 (code 1)
// even when the mask lacks it. Inline and free of the driver state, so that kvtool's doctor
// chooses exactly as discovery does.
inline uint32_t KvChooseBaudRate(uint32_t supported, int32_t preferred, KvBaudFallback fallback)
{
    if ((supported & static_cast<uint32_t>(preferred)) != 0)
        return static_cast<uint32_t>(preferred);
    // Rates above 57600 baud are tried at discovery only when the application asks for them.
    static const uint32_t kOpenList[] = {KV_BAUD_115200, KV_BAUD_57600, KV_BAUD_38400, KV_BAUD_19200};
    const uint32_t* list = fallback == KvBaudFallback::Open ? kOpenList : kOpenList + 1;
    const int count = fallback == KvBaudFallback::Open ? 4 : 3;
    for (int i = 0; i < count; ++i)
        if ((supported & list[i]) != 0)
            return list[i];
    return KV_BAUD_9600;
}

// Asks the port for its supported rates and sets the chosen one (with preferredBaudRate of the
// driver state). Nothing changes when clGetSupportedBaudRates is missing or fails; the result
// of clSetBaudRate is not looked at.
void KvSetPortBaudRate(CCLPort& port, hSerRef serialRef, KvBaudFallback fallback);

#endif
