#include "support/random.h"

#include <cmath>
#include <regex>

#include <gtest/gtest.h>

namespace telka {
namespace {

int draw() { return static_cast<int>(rnd_uniform() * 32768); }

TEST(Random, StartSequenceAndSeed) {
    rnd_seed(1);
    EXPECT_EQ(draw(), 16838);
    EXPECT_EQ(draw(), 5758);
    EXPECT_EQ(draw(), 10113);
    EXPECT_EQ(draw(), 17515);
    rnd_seed(1);
    EXPECT_DOUBLE_EQ(rnd_uniform(), 0.51385498046875);
    rnd_seed(1);
    EXPECT_EQ(rnd_pick(3), 2);
    EXPECT_EQ(draw(), 5758);  // the pick used exactly one step
}

TEST(Random, PickBounds) {
    rnd_seed(1);
    for (int i = 0; i < 2000; ++i) {
        int k = rnd_pick(20);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 20);
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(rnd_pick(1), 1);
        EXPECT_EQ(rnd_pick(0), 1);
        int k = rnd_pick(-3);
        EXPECT_GE(k, -2);
        EXPECT_LE(k, 1);
    }
}

TEST(Random, ZeroOneAndNZeroAdvanceTheSequence) {
    rnd_seed(1);
    rnd_pick(0);
    rnd_pick(1);
    EXPECT_EQ(draw(), 10113);
}

TEST(Random, PickIsTheFloorOfTheProduct) {
    for (int n : {-32768, -3, -1, 0, 1, 2, 3, 7, 20, 32767}) {
        rnd_seed(static_cast<std::uint16_t>(n));
        for (int i = 0; i < 500; ++i) {
            std::uint32_t state = rnd_state();
            double u = rnd_uniform();
            rnd_set_state(state);
            ASSERT_EQ(rnd_pick(static_cast<std::int16_t>(n)), static_cast<int>(std::floor(u * n) + 1)) << n;
        }
    }
}

TEST(Random, SeedIsUnsigned16Bit) {
    rnd_seed(0xFFFF);
    EXPECT_EQ(rnd_state(), 65535u);
}

TEST(Random, ExtremeDraws) {
    // find states giving r = 32767 and r = 0 by search, then check the pick
    for (std::uint32_t s = 0;; ++s) {
        rnd_set_state(s);
        int r = draw();
        if (r != 32767) continue;
        rnd_set_state(s);
        EXPECT_EQ(rnd_pick(20), 20);
        break;
    }
    for (std::uint32_t s = 0;; ++s) {
        rnd_set_state(s);
        if (draw() != 0) continue;
        rnd_set_state(s);
        EXPECT_EQ(rnd_pick(20), 1);
        break;
    }
}

TEST(Clock, TimeTextIsZeroPadded) {
    EXPECT_EQ(clock_time_text(7, 5, 9), "07:05:09");
    EXPECT_EQ(clock_time_text(0, 0, 0), "00:00:00");
    EXPECT_EQ(clock_time_text(23, 59, 59), "23:59:59");
}

TEST(Clock, TimeTextShape) {
    EXPECT_TRUE(std::regex_match(clock_time_text(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
}

}  // namespace
}  // namespace telka
