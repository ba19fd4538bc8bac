#include "text/sjis.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

std::string upper(std::string s) {
    text_upper(s);
    return s;
}
std::string rtrim(std::string s) { return std::string(text_rtrim_view(s)); }

TEST(TextUpper, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(upper("dw board"), "DW BOARD");
    EXPECT_EQ(upper("DW"), "DW");
    // 0x82 0x61 is a full-width letter whose second byte is the code of 'a'.
    EXPECT_EQ(upper("a\x82" "ab"), "A\x82" "aB");
    // half-width katakana is a character of its own
    EXPECT_EQ(upper("a\xB1" "b"), "A\xB1" "B");
    // 0x80 and 0xFD..0xFF, which code page 932 never uses as first bytes, are stepped over as
    // first bytes all the same; 0xA0 is a character of its own
    EXPECT_EQ(upper("\x80" "a\xA0" "b\xFD" "c\xFF" "d"), "\x80" "a\xA0" "B\xFD" "c\xFF" "d");
    EXPECT_EQ(upper("\x80" "a\xFD" "b\xFF" "cd"), "\x80" "a\xFD" "b\xFF" "cD");
    // a lone first byte at the end stays and ends the walk
    EXPECT_EQ(upper("ab\x82"), "AB\x82");
    EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextUpper, FirstTwoBytesAgreeWithTheWholeLine) {
    for (std::string line : {"dw;x", "dM", "d", "", "\x82" "a;", "a\x82", "Dj", "\xB1" "b", "\x80" "a", "\xFD" "a"}) {
        std::string whole = upper(line);
        std::array<char, 2> first = text_upper_first2(line);
        EXPECT_EQ(std::string(first.data(), std::min<std::size_t>(2, line.size())), whole.substr(0, 2)) << line;
    }
}

TEST(Sjis, FirstBytesAreCodePage932s) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(is_sjis_lead(static_cast<unsigned char>(b)), lead) << std::hex << b;
        // upper-casing steps over a wider set: 0x80 and 0xFD..0xFF as well
        const bool upper_lead = lead || b == 0x80 || b >= 0xFD;
        EXPECT_EQ(upper(std::string(1, static_cast<char>(b)) + "a")[1], upper_lead ? 'a' : 'A') << std::hex << b;
    }
}

TEST(Sjis, TheFolderEndsAfterTheLastSeparator) {
    struct Case { std::string path; bool sjis; std::size_t want; };
    const Case cases[] = {
        {"HOB.TXT", true, 0},
        {"B:HOB.TXT", true, 2},
        {"B:\\QRZ\\TEXT\\HOB.TXT", true, 12},
        {"msgs/sub/hob.txt", true, 9},
        {"\x95\x5C.TXT", true, 0},              // "表": its second byte is a backslash
        {"\x95\x5C\\\x95\x5C.TXT", true, 3},
        {"\x95\x5C.TXT", false, 2},             // byte by byte, as a UTF-8 name is read
        {"\xE8\xA1\xA8/x.txt", false, 4},
        {"\x80\\a", true, 2},                  // 0x80 is no first byte
    };
    for (const Case& c : cases) EXPECT_EQ(after_last_separator(c.path, c.sjis), c.want) << c.path;
}

// What a text is as UTF-8: kana and kanji take three bytes, and Shift-JIS text is often valid
// UTF-8 too (half-width katakana in two-byte sequences, some kanji pairs in three).
TEST(Sjis, Utf8IsToldFromShiftJis) {
    struct Case { std::string text; Utf8Kind kind; };
    const Case cases[] = {
        {"", Utf8Kind::ascii}, {"ascii only ~\\", Utf8Kind::ascii},
        {"\xE8\xA1\xA8.TXT", Utf8Kind::wide},           // 表 in UTF-8
        {"\x95\x5C.TXT", Utf8Kind::invalid},               // 表 in Shift-JIS
        {"\xC3\xA9", Utf8Kind::two_byte},                    // é
        {"\xC2\xB1\xC3\xA1", Utf8Kind::two_byte},            // ﾂｱﾃｧ in Shift-JIS, "±á" in UTF-8
        {"\xF0\x9F\x98\x80", Utf8Kind::wide},            // an emoji
        {"\xEF\xBB\xBF", Utf8Kind::wide},                // a byte-order mark
        {"\x82\xA0\x82\xA2", Utf8Kind::invalid},           // あい in Shift-JIS
        {"\xE0\xA3\x81\x58", Utf8Kind::wide},              // 爛々 in Shift-JIS, U+08C1 and X in UTF-8
        {"\xE8\xA1", Utf8Kind::invalid},                   // cut short
        {"\xE7\xBD\xB2\xE5", Utf8Kind::invalid},
        {"\xC0\x80", Utf8Kind::invalid}, {"\xE0\x80\xAF", Utf8Kind::invalid}, {"\xF0\x80\x80\xAF", Utf8Kind::invalid},  // overlong forms
        {"\xED\xA0\x80", Utf8Kind::invalid},               // a surrogate
        {"\xF4\x90\x80\x80", Utf8Kind::invalid}, {"\xF5\x80\x80\x80", Utf8Kind::invalid},  // beyond U+10FFFF
        {"\xE3\x81\x82\x82\xA0", Utf8Kind::invalid},       // あ, then a Shift-JIS half of a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_kind(c.text), c.kind) << ::testing::PrintToString(c.text);
        EXPECT_EQ(utf8_multibyte(c.text), c.kind == Utf8Kind::two_byte || c.kind == Utf8Kind::wide) << c.text;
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
