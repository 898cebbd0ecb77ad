/*
 * Picks one rate code from a port's mask of supported rates and sets it through the port's own
 * calls; the driver state supplies only the preferred rate.
 */
#include "KvBaudRate.h"

#include "KvDriverState.h"

uint32_t KvChooseBaudRate(uint32_t supported, int32_t preferred, KvBaudFallback fallback)
{
    if ((supported & static_cast<uint32_t>(preferred)) != 0)
        return static_cast<uint32_t>(preferred);
    // Rates above 57600 baud are tried at discovery only when the application asks for them.
    static const uint32_t kOpenList[] = {KV_BAUD_115200, KV_BAUD_57600, KV_BAUD_38400, KV_BAUD_19200};
    // Discovery skips the first entry, so its count is 3: start and count must change together, or
    // the loop runs past the list.
    const uint32_t* list = fallback == KvBaudFallback::Open ? kOpenList : kOpenList + 1;
    const int count = fallback == KvBaudFallback::Open ? 4 : 3;
    for (int i = 0; i < count; ++i)
        if ((supported & list[i]) != 0)
            return list[i];
    return KV_BAUD_9600;
}

void KvSetPortBaudRate(CCLPort& port, hSerRef serialRef, KvBaudFallback fallback)
{
    if (!port.IsBound(port.clGetSupportedBaudRates))
        return;
    CLUINT32 supported = 0;
    if (port.clGetSupportedBaudRates(serialRef, &supported) != CL_ERR_NO_ERR)
        return;
    const uint32_t rate = KvChooseBaudRate(supported, g_driver.preferredBaudRate, fallback);
    if (port.IsBound(port.clSetBaudRate))
        port.clSetBaudRate(serialRef, rate);
}
