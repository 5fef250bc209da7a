// The build never fuses a product and a sum: where the target has a fused
// multiply-add (ARM64 always) g++ uses it for a*b - c*d unless told not to,
// and then a*b is not rounded where the code rounds it. The setting is the
// whole build's, so this file is compiled as the engine and the text are.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace korvel {
namespace {

// Out of line, on operands the compiler cannot see, so the arithmetic is
// done at run time by whatever instructions the build chose.
[[gnu::noinline]] double ProductMinusProduct(double a, double b, double c, double d) { return a * b - c * d; }
[[gnu::noinline]] float ProductMinusProduct(float a, float b, float c, float d) { return a * b - c * d; }
[[gnu::noinline]] double ProductPlusProduct(double a, double b, double c, double d) { return a * b + c * d; }

TEST(Contraction, EveryProductIsRoundedBeforeTheSum) {
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60 is rounded to 1 + 2^-29 on its own; a
    // fused operation keeps the 2^-60 (with either product fused) and leaves
    // it as the difference of two equal products.
    volatile double x = 1 + 0x1p-30;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ProductMinusProduct(x, x, x, x)), std::bit_cast<std::uint64_t>(0.0));
    volatile float y = 1 + 0x1p-13f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ProductMinusProduct(y, y, y, y)), std::bit_cast<std::uint32_t>(0.0f));
    // The same square plus −(1 + 2^-29): 0 rounded twice, 2^-60 fused.
    volatile double minusOne = -1.0, sum = 1 + 0x1p-29;
    EXPECT_EQ(ProductPlusProduct(x, x, minusOne, sum), 0.0);
}

}  // namespace
}  // namespace korvel
