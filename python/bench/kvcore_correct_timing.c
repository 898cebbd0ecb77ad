/* The C side of the package's correction benchmark: full-frame corrections through the
 * exported KvImageCorrectData of libkvcore.so, timed exactly as bench_correction.py times the
 * package's call. Prints the fastest of ROUNDS rounds, as the mean time of its CALLS corrections:
 * on a shared machine the fastest round is the one least disturbed by other work.
 * Usage: kvcore_correct_timing CAMERA VARIANT FLAGS RAW ROUNDS CALLS */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "Kvcore.h"

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int Ascending(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: kvcore_correct_timing CAMERA VARIANT FLAGS RAW ROUNDS CALLS\n");
        return 2;
    }
    const uint32_t camera = (uint32_t)strtoul(argv[1], NULL, 0);
    const int32_t variant = (int32_t)strtol(argv[2], NULL, 0);
    const uint32_t flags = (uint32_t)strtoul(argv[3], NULL, 0);
    const int rounds = atoi(argv[5]), calls = atoi(argv[6]);
    const uint32_t width = variant == 1 ? 1280 : variant == 3 ? 2288 : 2320;
    const uint32_t height = variant == 1 ? 1024 : 1728;
    const size_t rawBytes = (size_t)(width + (variant == 3 ? KV_REFERENCE_COLUMNS : 0)) * height;

    uint8_t* raw = malloc(rawBytes);
    uint8_t* out = malloc((size_t)width * height);
    double* means = malloc(sizeof(double) * (size_t)(rounds > 0 ? rounds : 1));
    FILE* in = fopen(argv[4], "rb");
    if (raw == NULL || out == NULL || means == NULL || rounds <= 0 || calls <= 0 || in == NULL ||
        fread(raw, 1, rawBytes, in) != rawBytes) {
        fprintf(stderr, "cannot read %zu bytes from %s\n", rawBytes, argv[4]);
        return 1;
    }
    fclose(in);

    KvImageHandle image = NULL;
    if (KvImageOpen(camera, variant, &image) != KV_SUCCESS ||
        /* The first correction reads the maps from the calibration file; the rounds time the rest. */
        KvImageCorrectData(image, raw, out, 0, 0, height / 2, 0, 0, width, height, flags, 0) != KV_SUCCESS) {
        fprintf(stderr, "correction failed\n");
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        const double start = Now();
        for (int i = 0; i < calls; ++i)
            KvImageCorrectData(image, raw, out, 0, 0, height / 2, 0, 0, width, height, flags, 0);
        means[r] = (Now() - start) / calls;
    }
    qsort(means, (size_t)rounds, sizeof(double), Ascending);
    printf("%.0f\n", means[0]);
    KvImageClose(image);
    free(raw);
    free(out);
    free(means);
    return 0;
}
