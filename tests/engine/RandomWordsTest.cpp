// The generator's words out and back: what another implementation of the
// same sequence (the survey's lanes) needs, checked against std::mt19937
// itself over long streams, from every position within the twister's block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Training.h"

namespace korvel {
namespace {

// The twister's recurrence and tempering written out, as the lanes run it.
struct Twister {
    Random::Words words;
    std::size_t next = 0;
    std::uint32_t lastWord = 0;  // untempered
    std::uint32_t Draw() {
        if (next == Random::kWords) {
            Random::Words after{};
            for (std::size_t i = 0; i < Random::kWords; ++i) {
                const auto at = [&](std::size_t j) {
                    return j < Random::kWords ? words[j] : after[j - Random::kWords];
                };
                const std::uint32_t y = (at(i) & 0x80000000u) | (at(i + 1) & 0x7fffffffu);
                after[i] = at(i + 397) ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
            }
            words = after;
            next = 0;
        }
        std::uint32_t y = lastWord = words[next++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }
};

TEST(RandomWords, TheUpcomingWordsMakeTheSameStreamFromAnyPosition) {
    for (const std::uint32_t skip : {0u, 1u, 396u, 623u, 624u, 625u, 5000u}) {
        SCOPED_TRACE(skip);
        Random random;
        random.Seed(77);
        std::mt19937 reference(77);
        for (std::uint32_t i = 0; i < skip; ++i) random.Next15(), reference();
        Twister twister{random.Upcoming()};
        // Upcoming leaves the generator where it was.
        EXPECT_EQ(random.Next31(), static_cast<std::uint32_t>(reference()) >> 1);
        twister.Draw();
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(twister.Draw(), reference()) << "draw " << i;
    }
}

TEST(RandomWords, AGeneratorResumesAfterTheLastWords) {
    // The words of three blocks, in the order drawn; resume after any 624 of them.
    Random random;
    random.Seed(91);
    Twister twister{random.Upcoming()};
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < 3 * 624; ++i) {
        twister.Draw();
        drawn.push_back(twister.lastWord);
    }
    for (const std::size_t after : {624u, 625u, 1000u, 1247u, 1248u, 1800u}) {
        SCOPED_TRACE(after);
        Random::Words last{};
        for (std::size_t i = 0; i < Random::kWords; ++i) last[i] = drawn[after - Random::kWords + i];
        Random resumed;
        resumed.ResumeAfter(last);
        std::mt19937 ahead(91);
        ahead.discard(after);
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(resumed.Next31(), static_cast<std::uint32_t>(ahead()) >> 1);
    }
}

}  // namespace
}  // namespace korvel
