// Forced into every source of the fuzz build (clang -include). The kernels work
// in _Float128 close to a vertical dip. Clang 14 has that format only under the
// name __float128, and glibc declares its binary128 functions (*f128, in libm
// since glibc 2.26) only for GCC; this header gives clang both, so that the
// program's own sources compile unchanged.
#pragma once
#include <math.h>

#if defined(__clang__) && defined(__x86_64__) && !__HAVE_FLOAT128
typedef __float128 _Float128;
extern "C" {
_Float128 sqrtf128(_Float128) noexcept;
_Float128 logf128(_Float128) noexcept;
_Float128 log1pf128(_Float128) noexcept;
_Float128 atanf128(_Float128) noexcept;
_Float128 sinf128(_Float128) noexcept;
_Float128 cosf128(_Float128) noexcept;
_Float128 fabsf128(_Float128) noexcept;
_Float128 nearbyintf128(_Float128) noexcept;
}
#ifndef M_PIf128
#define M_PIf128 3.141592653589793238462643383279502884Q
#endif
#endif
