// The column part of a variant-3 row reference, (end - start) x c / D truncated toward zero, for
// every slope end - start (-255 to 255) and column c. Truncation toward zero makes the part of a
// negative slope the negated part of its magnitude, so the table keeps magnitudes 0 to 255 only,
// and as c never exceeds D every value fits a byte. A row of the table is computed the first
// time a frame needs its magnitude and kept while the divisor and the column count stay the
// same, so that a correction reads references instead of dividing for every pixel.
#ifndef KV_REFERENCE_SLOPES_H
#define KV_REFERENCE_SLOPES_H

#include <cstdint>

class CReferenceSlopes {
public:
    static constexpr int kMagnitudes = 256; // 0 .. 255

    CReferenceSlopes() = default;
    ~CReferenceSlopes();
    CReferenceSlopes(const CReferenceSlopes&) = delete;
    CReferenceSlopes& operator=(const CReferenceSlopes&) = delete;

    // Sets the divisor (0 gives 0 everywhere: the reference is the start level) and the columns
    // (at most divisor + 1, and at most capacity, which is allocated on first use). False when it
    // cannot be allocated.
    bool Prepare(uint32_t divisor, uint32_t columns, uint32_t capacity);

    // |slope| x c / D for columns c = 0 to columns - 1, for a slope of -255 to 255.
    const uint8_t* Magnitudes(int slope);

private:
    uint8_t* m_values = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_divisor = 0;
    uint32_t m_columns = 0;
    bool m_ready[kMagnitudes] = {};
};

#endif
