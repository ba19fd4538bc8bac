#include "driver/run.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

TEST(ClockSeed, MinutesAndSecondsSideBySide) {
    EXPECT_EQ(run_clock_seed("07:05:09"), 509);
    EXPECT_EQ(run_clock_seed("23:59:59"), 5959);
    EXPECT_EQ(run_clock_seed("00:00:00"), 0);
    EXPECT_EQ(run_clock_seed("12:10:00"), 1000);
}

}  // namespace
}  // namespace telka
