#pragma once

// The x87 80-bit long double of an x86 compiler beside the portable type:
// its ten bytes as the portable type's pattern, and back. Only where long
// double is that format; elsewhere there is nothing native to compare with.
#include <cstring>
#include <limits>

#include "engine/Wide.h"

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define KORVEL_HAVE_X87 1

namespace korvel::x87 {

inline PortableWide::Bits BitsOf(long double x) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &x, sizeof x);
    PortableWide::Bits b{};
    std::memcpy(&b.significand, bytes, 8);
    std::memcpy(&b.signExponent, bytes + 8, 2);
    return b;
}

inline long double FromBits(PortableWide::Bits b) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &b.significand, 8);
    std::memcpy(bytes + 8, &b.signExponent, 2);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

// The same result: the same pattern, or both not-a-number (whose payloads the
// engine never looks at).
inline bool Same(long double native, const PortableWide& portable) {
    if (native != native) return portable.IsNaN();
    return BitsOf(native) == portable.ToBits();
}

}  // namespace korvel::x87

#else
#define KORVEL_HAVE_X87 0
#endif
