// The column part of a variant-3 row reference, (end - start) x c / D truncated toward zero, for
// every slope end - start (-255 to 255) and column c: a row of the table is computed the first
// time a frame needs its slope and kept while the divisor and the column count stay the same,
// so that a correction reads references instead of dividing for every pixel.
#ifndef KV_REFERENCE_SLOPES_H
#define KV_REFERENCE_SLOPES_H

#include <cstdint>

class CReferenceSlopes {
public:
    static constexpr int kSlopes = 511; // -255 .. 255

    CReferenceSlopes() = default;
    ~CReferenceSlopes();
    CReferenceSlopes(const CReferenceSlopes&) = delete;
    CReferenceSlopes& operator=(const CReferenceSlopes&) = delete;

    // Sets the divisor (0 gives 0 everywhere: the reference is the start level) and the columns
    // (at most capacity, which is allocated on first use). False when it cannot be allocated.
    bool Prepare(uint32_t divisor, uint32_t columns, uint32_t capacity);

    // The values of one slope (-255 to 255) for columns 0 to columns - 1.
    const int16_t* Row(int slope);

private:
    int16_t* m_values = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_divisor = 0;
    uint32_t m_columns = 0;
    bool m_ready[kSlopes] = {};
};

#endif
