// The per-pixel stages of a frame correction (reference columns, offset, gain), row by row.
// Written in plain C++ that compilers vectorise and, on x86-64, in AVX2 and AVX-512 copies that
// are chosen when the processor has them.
#ifndef KV_CORRECTION_ROWS_H
#define KV_CORRECTION_ROWS_H

#include <cstddef>
#include <cstdint>

class CReferenceSlopes;

struct KvCorrectionJob {
    const uint8_t* raw;        // first raw row (its reference bytes first)
    uint8_t* corrected;        // first output row
    uint32_t width;            // window width W
    uint32_t height;           // window height H
    uint32_t referenceColumns; // 0 or 32
    const uint8_t* offsetMap;  // map value of the window's top-left pixel; null: no offset stage
    const uint16_t* gainMap;   // likewise; null: no gain stage (only used with the offset stage)
    uint32_t mapStride;        // sensor width: distance of map rows
    uint32_t firstColumn;      // sensor column of the window's left edge
    // Variant 3: slope parts prepared for D = W - 1 and W columns without the offset stage, for
    // D = sensor width - 1 and the sensor's columns with it.
    CReferenceSlopes* slopes;
    // Variants 1 and 2: KvDeriveOffsetSteps of the offset map, low and high bytes in two planes of
    // the map's layout; lets the AVX2 copy divide without a division instruction (without them
    // it divides the plain way). The other copies do not read them. Null: none.
    const uint8_t* offsetStepsLow;
    const uint8_t* offsetStepsHigh;
    // Added to every corrected pixel, clamped to 0..255 (-255..255; the row stage's lower rows).
    // A copy shifts each row as it stores it, or right after correcting it, while the row is still
    // in the processor's cache.
    int32_t shift;
    // With the step planes: per map row from the window's top, 1 when some offset of the sensor
    // row is 128 or more, else 0 (then every high step byte of the row is 1, and the AVX2 copy
    // reads no high plane for it). Made when the map changes. Null: the high plane is read for
    // every row.
    const uint8_t* offsetRowsReach128 = nullptr;
};

// For each offset o the step ceil(65536 / (256 - o)), 65535 for o = 255, split into its low and
// high bytes. The offset stage of variants 1 and 2 multiplies by it and corrects the quotient by
// one where needed, exactly. Bytes rather than 16-bit words so that a vector of 32 pixels widens
// its steps the same way as its pixels.
void KvDeriveOffsetSteps(const uint8_t* offsets, uint8_t* stepsLow, uint8_t* stepsHigh, size_t count);

// The copies of the per-pixel stages: plain C++, AVX2, and AVX-512 (which needs no derived
// steps). All give the same bytes.
enum class KvRowsCopy { Plain, Avx2, Avx512 };

bool KvRowsCopyAvailable(KvRowsCopy copy); // the processor and the build can run it
KvRowsCopy KvRowsCopyInUse();              // what KvCorrectRows runs: the fastest available,
                                           // or a slower one named by KV_CORRECTION_COPY
const char* KvRowsCopyName(KvRowsCopy copy);

void KvCorrectRows(const KvCorrectionJob& job);
void KvCorrectRowsWith(KvRowsCopy copy, const KvCorrectionJob& job); // copy must be available

// Adds shift (-255..255) to every pixel, clamped to 0..255.
void KvShiftPixels(uint8_t* pixels, size_t count, int shift);

// The per-row flags of offsetRowsReach128 for a map of `rows` rows of `width` offsets.
void KvFlagOffsetRowsReaching128(const uint8_t* offsets, uint32_t width, uint32_t rows, uint8_t* flags);

// Rows first to first + count - 1 of a job, as a job of their own.
KvCorrectionJob KvJobRows(const KvCorrectionJob& job, uint32_t first, uint32_t count);

// The robust mean of five samples: the sum of the four smallest divided by 4, rounded down.
inline int KvRobustMean5(int a, int b, int c, int d, int e)
{
    int largest = a;
    largest = b > largest ? b : largest;
    largest = c > largest ? c : largest;
    largest = d > largest ? d : largest;
    largest = e > largest ? e : largest;
    return (a + b + c + d + e - largest) >> 2;
}

#endif
