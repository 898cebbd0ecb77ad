// A portable equivalent of the Win32 MulDiv: the overlap row is specified with its rounding, and
// the portable core cannot call kernel32.
#ifndef KV_MULDIV_H
#define KV_MULDIV_H

#include <cstdint>

// number x numerator / denominator with a 64-bit intermediate product, the quotient rounded to
// the nearest integer with halves away from zero. Returns -1 when denominator is 0 or when the
// rounded quotient lies outside -2147483647 .. 2147483647 (as MulDiv does).
int32_t KvMulDiv(int32_t number, int32_t numerator, int32_t denominator);

#endif
