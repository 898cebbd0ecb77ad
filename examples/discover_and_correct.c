/* Discovers the cameras, opens the first, sets it up, starts a recording and corrects a frame.
 * Build for Windows: x86_64-w64-mingw32-gcc discover_and_correct.c -I<kit>/include -L<kit>/x64 -lKvcore
 * Run beside Kvcore.dll; pass a folder of Camera Link serial DLLs (such as <kit>/x64, which holds
 * the simulated camera) or nothing for the machine's serial directory.
 * Build for Linux: gcc discover_and_correct.c -I<kit>/linux-x64/include -L<kit>/linux-x64/lib -lkvcore
 * Run with LD_LIBRARY_PATH=<kit>/linux-x64/lib; pass <kit>/linux-x64/lib (libclsersim.so, the
 * simulated camera) or nothing for $CLSERIALPATH. */
#include <stdio.h>
#include <stdlib.h>

#include "Kvcore.h"

static int check(const char* what, KvStatus status)
{
    if (status != KV_SUCCESS)
        fprintf(stderr, "%s failed with status %d\n", what, status);
    return status == KV_SUCCESS;
}

int main(int argc, char** argv)
{
    KvCameraDescriptor cameras[16];
    uint32_t count = 16;
    KvCameraHandle camera = NULL;
    KvImageHandle image = NULL;
    const KvCameraDescriptor* d;
    uint32_t referenceColumns, rowBytes, width = 256, height = 64, x, y;
    uint8_t *raw, *corrected;
    int ok;

    if (!check("KvEnumCameras", KvEnumCameras(argc > 1 ? argv[1] : NULL, cameras, &count)))
        return 1;
    printf("%u camera(s) found\n", count);
    if (count == 0)
        return 0;
    d = &cameras[0];
    printf("camera %u: key %u, %ux%u pixels, class %u\n", d->cameraNumber, d->cameraKey, d->width, d->height,
           d->sensorClass);

    if (!check("KvOpenCamera", KvOpenCamera(d->cameraKey, &camera)))
        return 1;
    ok = check("Exposure", KvSetParameter(camera, KV_PARAM_EXPOSURE, 1000, 0)) &&
         check("Gain", KvSetParameter(camera, KV_PARAM_GAIN, 1, 0)) &&
         check("Start", KvSendCommand(camera, KV_CMD_START)) && check("Stop", KvSendCommand(camera, KV_CMD_STOP));
    KvCloseCamera(camera);
    if (!ok)
        return 1;

    /* A synthetic frame of a window at the sensor's top left corner. */
    referenceColumns = d->sensorVariant == 3 ? KV_REFERENCE_COLUMNS : 0;
    rowBytes = referenceColumns + width;
    raw = (uint8_t*)malloc((size_t)rowBytes * height);
    corrected = (uint8_t*)malloc((size_t)width * height);
    if (raw == NULL || corrected == NULL)
        return 1;
    for (y = 0; y < height; ++y)
        for (x = 0; x < rowBytes; ++x)
            raw[y * rowBytes + x] = (uint8_t)(x < referenceColumns ? 16 : 16 + (x + y) % 200);

    ok = check("KvImageOpen", KvImageOpen(d->cameraNumber, (int32_t)d->sensorVariant, &image));
    if (ok) {
        /* Without a calibration file the maps are absent and only the reference stage runs. */
        ok = check("KvImageCorrectData", KvImageCorrectData(image, raw, corrected, 0, 0, 0, 0, 0, width, height, 0, 0));
        KvImageClose(image);
    }
    if (ok)
        printf("corrected a %ux%u frame, first pixel %u\n", width, height, corrected[0]);
    free(raw);
    free(corrected);
    return ok ? 0 : 1;
}
