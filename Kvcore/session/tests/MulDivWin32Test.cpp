// The driver's portable MulDiv against the platform's own, on a grid of operands around the
// rounding and overflow edges.
#include "KvMulDiv.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(KvMulDivWin32, MatchesKernel32)
{
    // INT32_MIN as an operand is left out: the platform's own implementations differ there.
    const int32_t values[] = {0,           1,          -1,         2,           -2,     3,          -3,
                              7,           -7,         10,         -10,         1000,   -1738,      21725,
                              46340,       46341,      65535,      65536,       -65536, 1073741823, 1073741824,
                              -1073741824, 2147483646, 2147483647, -2147483647, 12430,  99999,      -99999};
    int mismatches = 0;
    for (int32_t a : values)
        for (int32_t b : values)
            for (int32_t c : values) {
                const int32_t expected = MulDiv(a, b, c);
                const int32_t actual = KvMulDiv(a, b, c);
                if (expected != actual && ++mismatches <= 20)
                    ADD_FAILURE() << a << " x " << b << " / " << c << ": MulDiv " << expected << ", KvMulDiv "
                                  << actual;
            }
    EXPECT_EQ(0, mismatches);
}

} // namespace
