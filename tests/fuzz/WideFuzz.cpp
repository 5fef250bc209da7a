// The portable extended type against the x87 unit on arbitrary operands:
// each record of the input is an operation and two 80-bit patterns, and
// every result (its pattern, its single and its double, the comparison and
// the truncation) must be the x87 one. Where long double is not the x87
// format there is nothing to compare with, and the target only runs the
// portable operations (for the sanitizers).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Wide.h"
#include "tests/engine/X87.h"
#include "tests/fuzz/FuzzSupport.h"

using korvel::PortableWide;
using korvel::fuzz::Fail;

namespace {

constexpr std::size_t kRecord = 1 + 10 + 10;

// Any ten bytes as a pattern x87 reads as a number: the leading bit follows
// the exponent field, as in every pattern the unit itself writes.
PortableWide::Bits Pattern(const std::uint8_t* bytes) {
    PortableWide::Bits b{};
    std::memcpy(&b.significand, bytes, 8);
    std::memcpy(&b.signExponent, bytes + 8, 2);
    constexpr std::uint64_t lead = std::uint64_t{1} << 63;
    b.significand = (b.signExponent & 0x7FFF) != 0 ? b.significand | lead : b.significand & ~lead;
    return b;
}

// The same operation in either type.
template <class T>
T Apply(unsigned op, const T& a, const T& b) {
    switch (op % 4) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        default:
            return a / b;
    }
}

#if KORVEL_HAVE_X87
template <class T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (; size >= kRecord; data += kRecord, size -= kRecord) {
        const unsigned op = data[0];
        const PortableWide::Bits a = Pattern(data + 1), b = Pattern(data + 11);
        const PortableWide p = PortableWide::FromBits(a), q = PortableWide::FromBits(b);
        const PortableWide r = Apply(op, p, q);
#if KORVEL_HAVE_X87
        const long double x = korvel::x87::FromBits(a), y = korvel::x87::FromBits(b);
        const long double n = Apply(op, x, y);
        const auto show = [&](const char* what) {
            Fail("%s of op %u on %04x:%016llx and %04x:%016llx", what, op % 4, a.signExponent,
                 static_cast<unsigned long long>(a.significand), b.signExponent,
                 static_cast<unsigned long long>(b.significand));
        };
        if (!korvel::x87::Same(n, r)) show("result");
        if (n == n && !SameBits(static_cast<float>(n), r.ToSingle())) show("single");
        if (n == n && !SameBits(static_cast<double>(n), r.ToDouble())) show("double");
        if ((x < y) != (p < q) || (x == y) != (p == q) || (x > y) != (p > q)) show("comparison");
        if (n > -0x1p63L && n < 0x1p63L && static_cast<std::int64_t>(n) != r.TruncToInt64()) show("truncation");
#else
        (void)r.ToSingle();
        (void)r.ToDouble();
        (void)r.TruncToInt64();
#endif
    }
    return 0;
}
