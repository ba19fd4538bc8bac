/*
 * Pins the random sequence to known draws and checks that picks and skips move it by exact numbers
 * of steps. Drawing, picking and skipping advance one 32-bit state, so the tests set that state
 * first and compare what follows. The last test covers the clock text.
 */
#include "text/random.h"

#include <cmath>

#include <gtest/gtest.h>

namespace telka {
namespace {

// Tests share this state, so each one that uses it seeds it or sets rng.state before drawing.
Random rng;  // one sequence, as in a run
// Scales a value in [0, 1) to 0..32767: 0.51385498046875 * 32768 = 16838, the first draw after
// seed 1.
int draw() { return static_cast<int>(rnd_uniform(rng) * 32768); }

TEST(Random, StartSequenceAndSeed) {
    rnd_seed(rng, 1);
    EXPECT_EQ(draw(), 16838);
    EXPECT_EQ(draw(), 5758);
    EXPECT_EQ(draw(), 10113);
    EXPECT_EQ(draw(), 17515);
    rnd_seed(rng, 1);
    EXPECT_DOUBLE_EQ(rnd_uniform(rng), 0.51385498046875);
    rnd_seed(rng, 1);
    EXPECT_EQ(rnd_pick(rng, 3), 2);
    EXPECT_EQ(draw(), 5758);  // the pick used exactly one step
}

TEST(Random, SkipIsThatManySteps) {
    for (std::uint64_t n : {0ull, 1ull, 2ull, 3ull, 7ull, 63ull, 64ull, 1000ull, 65537ull, (1ull << 32) + 5}) {
        for (std::uint16_t seed : {1, 7, 65535}) {
            Random stepped, skipped;
            rnd_seed(stepped, seed);
            rnd_seed(skipped, seed);
            // the generator has a period of 2^32: n steps are n mod 2^32 of them
            for (std::uint64_t i = 0; i < n % (1ull << 32); ++i) rnd_uniform(stepped);
            rnd_skip(skipped, n);
            EXPECT_EQ(skipped.state, stepped.state) << n << " steps from " << seed;
        }
    }
}

TEST(Random, PickBounds) {
    rnd_seed(rng, 1);
    for (int i = 0; i < 2000; ++i) {
        int k = rnd_pick(rng, 20);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 20);
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(rnd_pick(rng, 1), 1);
        EXPECT_EQ(rnd_pick(rng, 0), 1);
        // u * -3 lies above -3 and is at most 0, so its floor plus 1 runs from -2 to 1.
        int k = rnd_pick(rng, -3);
        EXPECT_GE(k, -2);
        EXPECT_LE(k, 1);
    }
}

TEST(Random, ZeroOneAndNZeroAdvanceTheSequence) {
    rnd_seed(rng, 1);
    rnd_pick(rng, 0);
    rnd_pick(rng, 1);
    // The third value after seed 1: both picks used a step although their result is fixed.
    EXPECT_EQ(draw(), 10113);
}

TEST(Random, PickIsTheFloorOfTheProduct) {
    for (int n : {-32768, -3, -1, 0, 1, 2, 3, 7, 20, 32767}) {
        rnd_seed(rng, static_cast<std::uint16_t>(n));
        for (int i = 0; i < 500; ++i) {
            std::uint32_t state = rng.state;
            double u = rnd_uniform(rng);
            // Put back so that the pick draws the same u. With n = -3 and u = 0.5 it gives
            // floor(-1.5) + 1 = -1, where truncation would give 0.
            rng.state = state;
            ASSERT_EQ(rnd_pick(rng, static_cast<std::int16_t>(n)), static_cast<int>(std::floor(u * n) + 1)) << n;
        }
    }
}

TEST(Random, SeedIsUnsigned16Bit) {
    rnd_seed(rng, 0xFFFF);
    EXPECT_EQ(rng.state, 65535u);
}

TEST(Random, ExtremeDraws) {
    // find states giving r = 32767 and r = 0 by search, then check the pick
    for (std::uint32_t s = 0;; ++s) {
        rng.state = s;
        int r = draw();
        if (r != 32767) continue;
        // draw() has moved the state on. Set back, the pick sees the same r: 32767 / 32768 * 20 is
        // just under 20, so its floor plus 1 is 20.
        rng.state = s;
        EXPECT_EQ(rnd_pick(rng, 20), 20);
        break;
    }
    for (std::uint32_t s = 0;; ++s) {
        rng.state = s;
        if (draw() != 0) continue;
        rng.state = s;
        EXPECT_EQ(rnd_pick(rng, 20), 1);
        break;
    }
}

TEST(Clock, TimeTextIsZeroPadded) {
    EXPECT_EQ(clock_time_text(7, 5, 9), "07:05:09");
    EXPECT_EQ(clock_time_text(0, 0, 0), "00:00:00");
    EXPECT_EQ(clock_time_text(23, 59, 59), "23:59:59");
}

}  // namespace
}  // namespace telka
