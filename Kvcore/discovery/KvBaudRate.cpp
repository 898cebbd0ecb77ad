/*
 * Asks the port for its mask of supported rates, lets KvChooseBaudRate weigh it against the
 * preferred rate of the driver state, and passes the result to the library. The outcome reaches
 * the trace only; callers go on with the port either way.
 */
#include "KvBaudRate.h"

#include "KvDriverState.h"
#include "KvTrace.h"

void KvSetPortBaudRate(CCLPort& port, hSerRef serialRef, KvBaudFallback fallback)
{
    if (!port.IsBound(port.clGetSupportedBaudRates)) {
        KvTraceNote("baud rate left as it is: the library has no clGetSupportedBaudRates");
        return;
    }
    CLUINT32 supported = 0;
    if (port.clGetSupportedBaudRates(serialRef, &supported) != CL_ERR_NO_ERR) {
        KvTraceNote("baud rate left as it is: clGetSupportedBaudRates failed");
        return;
    }
    // A preferred rate of 0 shares no bit with a mask, so it leads to the fallback list.
    const int32_t preferred = g_driver.preferredBaudRate;
    const uint32_t rate = KvChooseBaudRate(supported, preferred, fallback);
    if (rate == static_cast<uint32_t>(preferred))
        KvTraceNote("baud rate 0x%X chosen: the preferred rate, supported (rates 0x%X)", rate, supported);
    else
        KvTraceNote("baud rate 0x%X chosen as the %s fallback: the preferred rate 0x%X is not supported (rates 0x%X)",
                    rate, fallback == KvBaudFallback::Open ? "open's" : "discovery's", static_cast<uint32_t>(preferred),
                    supported);
    if (port.IsBound(port.clSetBaudRate))
        port.clSetBaudRate(serialRef, rate);
    else
        KvTraceNote("baud rate not set: the library has no clSetBaudRate");
}
