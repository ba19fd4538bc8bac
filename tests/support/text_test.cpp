#include "support/text.h"
#include <gtest/gtest.h>
TEST(Text, Placeholder) { EXPECT_EQ(telka::text_str(5), " 5"); }
