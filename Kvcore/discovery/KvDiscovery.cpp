/*
 * Walks the ports of each serial library the directory scan hands over and builds the driver
 * state's list of cameras. KvDiscoverCameras empties the list, records the directory and starts
 * the scan; KvProbeSerialDll is its callback and opens, sets, probes and closes one port after
 * another. The count travels through the callback's context pointer and grows only when a
 * descriptor was really appended, so it matches the list.
 */
#include "KvDiscovery.h"

#include "ClStatusNames.h"
#include "KitText.h"
#include "KvBaudRate.h"
#include "KvDriverState.h"
#include "KvPortProbe.h"
#include "KvTrace.h"
#include "OsPlatform.h"
#include "SerialDirectory.h"
#include "SerialScan.h"

#include <cstring>

namespace {

// A camera key carries the port index in its low 8 bits; the open finds the port from them.
const uint32_t kMaxPortIndex = 255;

struct DiscoveryContext {
    uint32_t cameraCount;
};

// The downcast holds because KvDiscoverCameras passes a CCLPort as the scanner; a scan started
// with a plain CCLSerial must not use this callback.
void KvProbeSerialDll(CCLSerial& scanner, const char* fileName, const SerialDllInfo& info, void* context)
{
    // Discovery scans with a CCLPort: the port operations need no more than the bound entry points.
    CCLPort& port = static_cast<CCLPort&>(scanner);
    DiscoveryContext& discovery = *static_cast<DiscoveryContext*>(context);
    // A library reporting 300 ports has 256 probed, indices 0 to 255, since a higher index would
    // spill out of the key's low 8 bits.
    KvTraceNote("library %s: %u ports, probing %u", fileName, info.portCount,
                info.portCount <= kMaxPortIndex ? info.portCount : kMaxPortIndex + 1);
    for (uint32_t portIndex = 0; portIndex < info.portCount && portIndex <= kMaxPortIndex; ++portIndex) {
        if (!port.IsBound(port.clSerialInit)) {
            KvTraceNote("library %s skipped: it has no clSerialInit", fileName);
            return;
        }
        hSerRef serialRef = nullptr;
        const int32_t opened = port.clSerialInit(portIndex, &serialRef);
        // Success without a reference counts as not opened: the later calls all need the
        // reference.
        if (opened != CL_ERR_NO_ERR || serialRef == nullptr) {
            const char* name = ClStatusName(opened);
            KvTraceNote("port %u skipped: it did not open (clSerialInit %d %s%s)", portIndex, opened,
                        name != nullptr ? name : "", serialRef == nullptr ? ", no reference" : "");
            continue;
        }
        // The preferred rate, else 57600, 38400, 19200, then 9600 baud.
        KvSetPortBaudRate(port, serialRef, KvBaudFallback::Discovery);
        // The pause separates the rate change from the first command of the probe. It is spent on
        // each port that opens, so four such ports add 0.4 seconds to a scan.
        OsSleepMilliseconds(100);
        KvCameraDescriptor descriptor;
        std::memset(&descriptor, 0, sizeof descriptor);
        if (ProbePort(port, serialRef, portIndex, fileName, &descriptor) == CL_PORT_OK) {
            if (KvAppendDescriptor(descriptor, fileName))
                ++discovery.cameraCount;
            else
                KvTraceNote("port %u: the camera is left out: no memory for its descriptor", portIndex);
        }
        // Reached whether or not a camera answered, so that the probe does not keep the port from
        // a later open.
        if (port.IsBound(port.clSerialClose))
            port.clSerialClose(serialRef);
    }
}

} // namespace

uint32_t KvDiscoverCameras(const char* directory)
{
    // Emptied before the directory is checked: a refused directory then leaves no cameras of an
    // earlier scan behind.
    KvClearDescriptors();
    char scanDirectory[CL_DIRECTORY_SIZE];
    if (!DriverSerialDirectory(directory, scanDirectory)) {
        KvTraceNote("nothing scanned: the directory given is longer than %d characters",
                    static_cast<int>(CL_DIRECTORY_SIZE) - 1);
        g_driver.serialDirectory[0] = '\0';
        return 0;
    }
    // The driver's record has room for any directory the scan accepts.
    static_assert(sizeof g_driver.serialDirectory >= CL_DIRECTORY_SIZE, "a scanned directory fits the record");
    KitCopyText(g_driver.serialDirectory, sizeof g_driver.serialDirectory, scanDirectory);
    KvTraceNote("scanning %s (%s)", g_driver.serialDirectory,
                directory != nullptr ? "the directory given" : "the installed grabbers' directory");

    DiscoveryContext discovery = {0};
    CCLPort scanner;
    ScanSerialDirectory(g_driver.serialDirectory, SerialScanUser::Driver, scanner, KvProbeSerialDll, &discovery);
    return discovery.cameraCount;
}
