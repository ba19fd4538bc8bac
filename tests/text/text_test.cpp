/*
 * Checks string helpers that count positions from 1 and clamp lengths beyond the text, and a
 * number reader that gives 0 where no number starts.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

// Position 3 of "ABC" is "C", position 4 is already empty, and a count of -1 takes the rest.
TEST(TextMid, ClampsAsTheOldBasicDid) {
    struct Case { const char* s; std::size_t p; std::ptrdiff_t n; const char* want; };
    const Case cases[] = {
        {"ABC", 4, 1, ""},  {"ABC", 3, 1, "C"}, {"ABC", 2, -1, "BC"}, {"ABC", 2, 9, "BC"},
        {"ABC", 1, 0, ""},  {"ABC", 1, 3, "ABC"}, {"", 1, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_mid(c.s, c.p, c.n), c.want) << c.s << " " << c.p << " " << c.n;
}

TEST(TextLeft, ClampsToTheLength) {
    EXPECT_EQ(text_left("ABC", 5), "ABC");
    EXPECT_EQ(text_left("ABC", 0), "");
    EXPECT_EQ(text_left("ABC", 2), "AB");
}

TEST(TextInstr, FindsTheFirstByte) {
    EXPECT_EQ(text_instr("NAME.EXT", "."), 5u);
    EXPECT_EQ(text_instr("NAME", "."), 0u);
    EXPECT_EQ(text_instr("A.B.C", "."), 2u);
    EXPECT_EQ(text_instr("ABC", ""), 0u);
    EXPECT_EQ(text_instr("", "."), 0u);
}

// Reading stops at the first character that is no digit of the number. A leading 0 stays decimal,
// while "&o" or a bare "&" means octal: 17 is 1 * 8 + 7 = 15.
TEST(TextVal, ReadsTheSupportedForms) {
    struct Case { const char* s; int want; };
    const Case cases[] = {
        {"0512", 512}, {"  12AB", 12}, {"-3", -3}, {"&H1F", 31}, {"&o17", 15}, {"&17", 15},
        {"01", 1},     {"20", 20},     {"AB", 0},  {"", 0},      {"+7", 7},   {"\t9", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(text_val(c.s), c.want) << c.s;
}

}  // namespace
}  // namespace telka
