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
        std::free(m_values);
        m_capacity = columns > capacity ? columns : capacity;
        m_values = static_cast<uint8_t*>(std::malloc(size_t(kMagnitudes) * m_capacity));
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

const uint8_t* CReferenceSlopes::Magnitudes(int slope)
{
    const uint32_t magnitude = uint32_t(slope < 0 ? -slope : slope);
    uint8_t* row = m_values + size_t(magnitude) * m_capacity;
    if (!m_ready[magnitude]) {
        for (uint32_t c = 0; c < m_columns; ++c)
            row[c] = uint8_t(m_divisor == 0 ? 0 : magnitude * c / m_divisor);
        m_ready[magnitude] = true;
    }
    return row;
}
