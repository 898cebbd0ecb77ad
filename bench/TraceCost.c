/* What the driver's trace costs, through the library's exports as an application calls them: a
 * discovery and full-frame corrections, timed in one process. scripts/run-benchmarks.sh runs it
 * once without KVCORE_TRACE and once with it, so the two figures can be compared.
 *
 *   kvcore_trace_cost SERIALDIR */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "Kvcore.h"

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    enum { kFrames = 2000, kWidth = 2320, kHeight = 1728 };
    KvCameraDescriptor cameras[8];
    uint32_t count = 8;
    KvImageHandle image = NULL;
    double start, discovery, best = 1e9;
    uint8_t *raw = calloc((size_t)kWidth * kHeight, 1), *out = malloc((size_t)kWidth * kHeight);
    int i, round;
    if (argc < 2 || raw == NULL || out == NULL) {
        fprintf(stderr, "usage: kvcore_trace_cost SERIALDIR\n");
        return 2;
    }
    start = Now();
    if (KvEnumCameras(argv[1], cameras, &count) != KV_SUCCESS)
        return 1;
    discovery = Now() - start;
    if (KvImageOpen(1, 2, &image) != KV_SUCCESS)
        return 1;
    /* The fastest of five rounds: the machine is shared, and interference only adds time. */
    for (round = 0; round < 5; ++round) {
        start = Now();
        for (i = 0; i < kFrames / 5; ++i)
            KvImageCorrectData(image, raw, out, 0, 0, 0, 0, 0, kWidth, kHeight, KV_CORRECT_OFFSET, 0);
        if (Now() - start < best)
            best = Now() - start;
    }
    KvImageClose(image);
    printf("trace %-8s discovery of %u cameras %.1f ms; full variant-2 frame %.1f us per correction\n",
           getenv("KVCORE_TRACE") ? "on:" : "off:", count, discovery * 1e3, best * 1e6 / (kFrames / 5));
    free(raw);
    free(out);
    return 0;
}
