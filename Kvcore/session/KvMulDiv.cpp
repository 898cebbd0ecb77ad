#include "KvMulDiv.h"

namespace {

uint64_t KvMagnitude(int32_t v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
}

} // namespace

int32_t KvMulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return -1;
    // Work on magnitudes: |INT32_MIN| does not fit an int32, and the product of two magnitudes
    // (at most 2^62) leaves room for the rounding half in an unsigned 64-bit value.
    const bool negative = ((number < 0) != (numerator < 0)) != (denominator < 0);
    const uint64_t divisor = KvMagnitude(denominator);
    const uint64_t quotient = (KvMagnitude(number) * KvMagnitude(numerator) + divisor / 2) / divisor;
    if (quotient > 2147483647u)
        return -1;
    const int32_t result = static_cast<int32_t>(quotient);
    return negative ? -result : result;
}
