// Float to integer conversions of the renderer, safe for every input.
#pragma once
#include <cstdint>
#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// Truncation toward zero, saturating at the int32 range instead of
// overflowing; NaN gives 0.
inline int32_t truncToInt32(float f) {
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f > -2147483648.0f) return static_cast<int32_t>(f);
    if (f <= -2147483648.0f) return INT32_MIN;
    return 0;
}

// Truncation toward zero to a 64-bit integer of which the low 32 bits are
// kept (an i32 modulo 2^32). Values beyond the 64-bit range and NaN give 0.
inline int32_t truncLow32(float f) {
#if defined(__x86_64__) || defined(_M_X64)
    // The processor's conversion gives -2^63 for NaN and beyond the range,
    // whose low 32 bits are 0: the same results without a test.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvttss_si64(_mm_set_ss(f)))));
#else
    if (f < 9223372036854775808.0f && f > -9223372036854775808.0f) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
    }
    return 0;
#endif
}
