#include "support/text.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

TEST(TextMid, ClampsAsTheOldBasicDid) {
    struct Case { const char* s; std::size_t p; std::ptrdiff_t n; const char* want; };
    const Case cases[] = {
        {"ABC", 4, 1, ""},  {"ABC", 3, 1, "C"}, {"ABC", 2, -1, "BC"}, {"ABC", 2, 9, "BC"},
        {"ABC", 1, 0, ""},  {"ABC", 1, 3, "ABC"}, {"", 1, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_mid(c.s, c.p, c.n), c.want) << c.s << " " << c.p << " " << c.n;
}

TEST(TextLeftRight, ClampToTheLength) {
    EXPECT_EQ(text_left("ABC", 5), "ABC");
    EXPECT_EQ(text_left("ABC", 0), "");
    EXPECT_EQ(text_left("ABC", 2), "AB");
    EXPECT_EQ(text_right("ABC", 2), "BC");
    EXPECT_EQ(text_right("ABC", 9), "ABC");
    EXPECT_EQ(text_right("ABC", 0), "");
}

TEST(TextResults, StayValidAfterTheNextCall) {
    std::string mid = text_mid("HELLO", 2, 3);
    std::string num = text_str(12);
    EXPECT_EQ(mid, "ELL");
    EXPECT_EQ(num, " 12");
    EXPECT_EQ(text_mid(mid, 2, 3), "LL");
}

TEST(TextInstr, FindsTheFirstByte) {
    EXPECT_EQ(text_instr("NAME.EXT", "."), 5u);
    EXPECT_EQ(text_instr("NAME", "."), 0u);
    EXPECT_EQ(text_instr("A.B.C", "."), 2u);
    EXPECT_EQ(text_instr("ABC", ""), 0u);
    EXPECT_EQ(text_instr("", "."), 0u);
}

TEST(TextBytes, AreUnsigned) {
    EXPECT_EQ(text_asc(""), 0);
    EXPECT_EQ(text_asc("\x82" "a"), 130);
    EXPECT_EQ(text_chr(65), "A");
    EXPECT_EQ(text_chr(321), "A");
    EXPECT_EQ(text_chr(0), "");
    EXPECT_EQ(text_compare("abc", "abc"), 0);
    EXPECT_NE(text_compare("abc", "ABC"), 0);
    EXPECT_EQ(text_compare("a", "\x82"), -1);  // 0x82 is larger when unsigned
    EXPECT_EQ(text_compare("ab", "a"), 1);
    EXPECT_EQ(text_compare("a", "ab"), -1);
}

TEST(TextMidAssign, KeepsTheLength) {
    std::string d = "abc";
    text_mid_assign(d, 1, 1, "B");
    EXPECT_EQ(d, "aBc");
    d = "abc";
    text_mid_assign(d, 2, 5, "XYZ");
    EXPECT_EQ(d, "abX");
    d = "abc";
    text_mid_assign(d, 0, -1, "XY");
    EXPECT_EQ(d, "XYc");
}

TEST(TextNumbers, FormatLikeTheTable) {
    struct Case { double x; const char* formatted; const char* str; };
    const Case cases[] = {
        {0, "0", " 0"},       {1, "1", " 1"},       {7, "7", " 7"},         {12, "12", " 12"},
        {20, "20", " 20"},    {100, "100", " 100"}, {-5, "-5", "-5"},       {2.5, "2.5", " 2.5"},
        {0.1, "0.1", " 0.1"}, {1.0 / 3, "0.333333333333333", " 0.333333333333333"},
        {123.456, "123.456", " 123.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_format_number(c.x, NumberKind::double_precision), c.formatted) << c.x;
        EXPECT_EQ(text_str(c.x), c.str) << c.x;
    }
    EXPECT_EQ(text_str(-0.0), " 0");
    EXPECT_EQ(text_format_number(1e20, NumberKind::double_precision), "1.000000000000000e+20");
    EXPECT_EQ(text_format_number(2.6, NumberKind::integer), "3");
    EXPECT_EQ(text_format_number(1.0 / 3, NumberKind::single_precision), "0.333333");
}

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
