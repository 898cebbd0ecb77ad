/* The Linux kit as a user first tries it: discover the cameras of a serial directory, open and
 * close each one. Prints one line per camera and "opened N of M". */
#include <stdio.h>

#include "Kvcore.h"

int main(int argc, char** argv)
{
    KvCameraDescriptor cameras[16];
    uint32_t count = 16, opened = 0, i;
    KvStatus status = KvEnumCameras(argc > 1 ? argv[1] : NULL, cameras, &count);
    if (status != KV_SUCCESS) {
        fprintf(stderr, "KvEnumCameras failed with status %d\n", status);
        return 1;
    }
    for (i = 0; i < count; ++i) {
        KvCameraHandle camera = NULL;
        status = KvOpenCamera(cameras[i].cameraKey, &camera);
        printf("camera %u (key %u, class %u): open status %d\n", cameras[i].cameraNumber, cameras[i].cameraKey,
               cameras[i].sensorClass, status);
        if (status == KV_SUCCESS && KvCloseCamera(camera) == KV_SUCCESS)
            ++opened;
    }
    printf("opened %u of %u\n", opened, count);
    return opened == count ? 0 : 1;
}
