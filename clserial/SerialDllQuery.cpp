#include "SerialDllQuery.h"

#include "ClText.h"
#include "KitText.h"

#include <cstring>

void QuerySerialDll(const CCLSerial& dll, const char* fileName, SerialScanUser user, SerialDllInfo* info)
{
    info->portCount = 0;
    info->version = 0;
    std::memset(info->manufacturer, 0, sizeof info->manufacturer);

    if (dll.IsBound(dll.clGetNumSerialPorts)) {
        CLUINT32 ports = 0;
        dll.clGetNumSerialPorts(&ports);
        info->portCount = ports;
    }
    if (dll.IsBound(dll.clGetManufacturerInfo)) {
        CLUINT32 size = CL_MANUFACTURER_SIZE;
        CLUINT32 version = 0;
        dll.clGetManufacturerInfo(info->manufacturer, &size, &version);
        info->version = version;
        // A DLL that fills the whole buffer leaves no terminator of its own.
        info->manufacturer[CL_MANUFACTURER_SIZE - 1] = '\0';
    }

    // EDT's serial DLL reports no manufacturer and, in the driver's view, no ports.
    if (info->manufacturer[0] == '\0') {
        char lower[260];
        ClCopyLower(fileName, lower, sizeof lower);
        if (std::strstr(lower, "clseredt") != nullptr) {
            KitCopyText(info->manufacturer, sizeof info->manufacturer, "EDT, Inc.");
            if (user == SerialScanUser::Driver && info->portCount == 0)
                info->portCount = 1;
        }
    }
    if (user == SerialScanUser::Lister && info->version == 0)
        info->version = 1;
}
