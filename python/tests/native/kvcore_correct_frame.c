/* The C side of the package's correction tests: one raw frame file through KvImageCorrectData
 * into an output file, with every argument as given on the command line. The tests compare the
 * package's bytes with these.
 * Usage: kvcore_correct_frame CAMERA VARIANT FLAGS OFFSET_INDEX GAIN_INDEX REPAIR_ROW
 *                             LEFT TOP WIDTH HEIGHT LOWER_ROWS_OFFSET RAW OUT */
#include <stdio.h>
#include <stdlib.h>

#include "Kvcore.h"

static unsigned long Number(const char* text)
{
    return strtoul(text, NULL, 0);
}

int main(int argc, char** argv)
{
    if (argc != 14) {
        fprintf(stderr, "usage: kvcore_correct_frame CAMERA VARIANT FLAGS OFFSET_INDEX GAIN_INDEX REPAIR_ROW "
                        "LEFT TOP WIDTH HEIGHT LOWER_ROWS_OFFSET RAW OUT\n");
        return 2;
    }
    const uint32_t camera = (uint32_t)Number(argv[1]);
    const int32_t variant = (int32_t)strtol(argv[2], NULL, 0);
    const uint32_t flags = (uint32_t)Number(argv[3]);
    const uint32_t offsetIndex = (uint32_t)Number(argv[4]), gainIndex = (uint32_t)Number(argv[5]);
    const uint32_t repairRow = (uint32_t)Number(argv[6]);
    const uint32_t left = (uint32_t)Number(argv[7]), top = (uint32_t)Number(argv[8]);
    const uint32_t width = (uint32_t)Number(argv[9]), height = (uint32_t)Number(argv[10]);
    const int32_t lowerRowsOffset = (int32_t)strtol(argv[11], NULL, 0);
    const size_t rawBytes = (size_t)(width + (variant == 3 ? KV_REFERENCE_COLUMNS : 0)) * height;
    const size_t outBytes = (size_t)width * height;

    uint8_t* raw = malloc(rawBytes + 1);
    uint8_t* out = malloc(outBytes + 1);
    FILE* in = fopen(argv[12], "rb");
    if (raw == NULL || out == NULL || in == NULL || fread(raw, 1, rawBytes + 1, in) != rawBytes) {
        fprintf(stderr, "cannot read %zu bytes from %s\n", rawBytes, argv[12]);
        return 1;
    }
    fclose(in);

    KvImageHandle image = NULL;
    KvStatus status = KvImageOpen(camera, variant, &image);
    if (status == KV_SUCCESS)
        status = KvImageCorrectData(image, raw, out, offsetIndex, gainIndex, repairRow, left, top, width, height, flags,
                                    lowerRowsOffset);
    if (status != KV_SUCCESS) {
        fprintf(stderr, "status %d\n", status);
        return 1;
    }
    KvImageClose(image);

    FILE* file = fopen(argv[13], "wb");
    if (file == NULL || fwrite(out, 1, outBytes, file) != outBytes || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", argv[13]);
        return 1;
    }
    free(raw);
    free(out);
    return 0;
}
