// The kit's demo: loads Kvcore.dll and shows what it reports.
#include "Kvcore.h"

#include <cstdio>

int main()
{
    uint16_t major = 0, minor = 0;
    KvStatus status = KvGetVersion(&major, &minor);
    std::printf("Kvcore.dll version %u.%u (status %d)\n", major, minor, status);

    int32_t baud = 0;
    status = KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &baud);
    std::printf("KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE) -> %d, preferred baud-rate code %d\n", status, baud);
    std::printf("KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 256) -> %d (rejected: no rate code in the low byte)\n",
                KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 256));

    KvCameraDescriptor cameras[8];
    uint32_t count = 8;
    status = KvEnumCameras(nullptr, cameras, &count);
    std::printf("KvEnumCameras -> %d, %u camera(s)\n", status, count);

    KvCameraHandle camera = nullptr;
    std::printf("KvOpenCamera(key 0) -> %d\n", KvOpenCamera(0, &camera));
    std::printf("KvCloseCamera(NULL) -> %d\n", KvCloseCamera(nullptr));
    return 0;
}
