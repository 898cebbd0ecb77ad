// The simulated camera's receiving side: any characters on the line, in any cut into writes,
// with any faults, leave the camera and the host's reads in bounds.
#include "SimInstance.h"
#include "SimSerialApi.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    SimDeviceConfig config = SimDefaultConfig();
    config.ports[0].faults = static_cast<uint32_t>(data[0] | (data[1] << 8)) & 0x03FC; // line faults only
    config.ports[0].busyPolls = 2;
    SimReplaceGrabber(std::unique_ptr<SimGrabber>(new SimGrabber(config, "")));
    hSerRef ref = nullptr;
    if (clSerialInit(0, &ref) != CL_ERR_NO_ERR || ref == nullptr)
        return 0;
    // Each step: a length byte, that many characters to write, then a read of up to 600 bytes.
    size_t at = 2;
    CLINT8 reply[600];
    while (at < size) {
        CLUINT32 count = data[at++];
        if (count > size - at)
            count = static_cast<CLUINT32>(size - at);
        CLUINT32 written = count;
        clSerialWrite(ref, reinterpret_cast<CLINT8*>(const_cast<uint8_t*>(data + at)), &written, 100);
        at += count;
        CLUINT32 want = (count * 7) % sizeof reply + 1;
        clSerialRead(ref, reply, &want, 100);
        if (want > sizeof reply)
            __builtin_trap();
    }
    clSerialClose(ref);
    return 0;
}
