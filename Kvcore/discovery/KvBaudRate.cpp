#include "KvBaudRate.h"

#include "KvDriverState.h"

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
