/*
 * Keeps a table of 16-bit rows, one per slope, filled on demand. Prepare must succeed before Row
 * is called, since it allocates the table and clears the ready flags that tell Row which rows to
 * compute.
 */
#include "KvReferenceSlopes.h"

#include <cstdlib>
#include <cstring>

CReferenceSlopes::~CReferenceSlopes()
{
    std::free(m_values);
}

bool CReferenceSlopes::Prepare(uint32_t divisor, uint32_t columns, uint32_t capacity)
{
    if (m_values == nullptr || m_capacity < columns) {
        // The old rows need not be copied, as all are marked unready below; pointers obtained from
        // Row earlier become invalid.
        std::free(m_values);
        m_capacity = columns > capacity ? columns : capacity;
        m_values = static_cast<int16_t*>(std::malloc(size_t(kSlopes) * m_capacity * sizeof(int16_t)));
        if (m_values == nullptr) {
            m_capacity = 0;
            return false;
        }
        std::memset(m_ready, 0, sizeof m_ready);
    }
    if (divisor != m_divisor || columns != m_columns) {
        m_divisor = divisor;
        m_columns = columns;
        std::memset(m_ready, 0, sizeof m_ready);
    }
    return true;
}

const int16_t* CReferenceSlopes::Row(int slope)
{
    // Rows are spaced by capacity, not by columns, so a change of column count within capacity
    // needs no new allocation.
    int16_t* row = m_values + size_t(slope + 255) * m_capacity;
    if (!m_ready[slope + 255]) {
        // The casts keep the division signed: slope -7, column 3 and divisor 4 give -21 / 4 = -5.
        for (uint32_t c = 0; c < m_columns; ++c)
            row[c] = int16_t(m_divisor == 0 ? 0 : slope * int(c) / int(m_divisor));
        m_ready[slope + 255] = true;
    }
    return row;
}
