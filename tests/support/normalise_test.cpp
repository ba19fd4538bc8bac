#include "support/normalise.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

std::string upper(std::string s) {
    text_upper(s);
    return s;
}
std::string rtrim(std::string s) {
    text_rtrim(s);
    return s;
}

TEST(TextUpper, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(upper("dw board"), "DW BOARD");
    EXPECT_EQ(upper("DW"), "DW");
    // 0x82 0x61 is a full-width letter whose second byte is the code of 'a'.
    EXPECT_EQ(upper("a\x82" "ab"), "A\x82" "aB");
    // half-width katakana is a character of its own
    EXPECT_EQ(upper("a\xB1" "b"), "A\xB1" "B");
    // bytes Shift-JIS never uses as first bytes still step over the next one
    EXPECT_EQ(upper("\x80" "a\xFD" "b\xFF" "cd"), "\x80" "a\xFD" "b\xFF" "cD");
    // a lone first byte at the end stays and ends the walk
    EXPECT_EQ(upper("ab\x82"), "AB\x82");
    EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextUpper, FirstTwoBytesAgreeWithTheWholeLine) {
    for (std::string line : {"dw;x", "dM", "d", "", "\x82" "a;", "a\x82", "Dj", "\xB1" "b"}) {
        std::string whole = upper(line);
        std::array<char, 2> first = text_upper_first2(line);
        EXPECT_EQ(std::string(first.data(), std::min<std::size_t>(2, line.size())), whole.substr(0, 2)) << line;
    }
}

TEST(TextRtrim, DropsTrailingControlsAndBlanks) {
    EXPECT_EQ(rtrim("abc \t\r\n"), "abc");
    EXPECT_EQ(rtrim(" abc"), " abc");
    EXPECT_EQ(rtrim(" \t \t"), "");
    EXPECT_EQ(rtrim(""), "");
    EXPECT_EQ(rtrim("abc\x81@"), "abc\x81@");  // a full-width space is not a blank byte
    EXPECT_EQ(rtrim("abc\x7F"), "abc\x7F");
    EXPECT_EQ(rtrim(std::string("a\0b\0\0", 5)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace telka
