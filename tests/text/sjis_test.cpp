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

// UTF-8 text is valid UTF-8 with a sequence of three or four bytes; Shift-JIS practically never
// is, though half-width katakana can form valid two-byte sequences.
TEST(Sjis, Utf8IsToldFromShiftJis) {
    struct Case { std::string text; int kind; };
    const Case cases[] = {
        {"", 0}, {"ascii only ~\\", 0},
        {"\xE8\xA1\xA8.TXT", 2},           // 表 in UTF-8
        {"\x95\x5C.TXT", -1},               // 表 in Shift-JIS
        {"\xC3\xA9", 1},                    // é
        {"\xC2\xB1\xC3\xA1", 1},            // ﾂｱﾃｧ in Shift-JIS, "±á" in UTF-8
        {"\xF0\x9F\x98\x80", 2},            // an emoji
        {"\xEF\xBB\xBF", 2},                // a byte-order mark
        {"\x82\xA0\x82\xA2", -1},           // あい in Shift-JIS
        {"\xE8\xA1", -1},                   // cut short
        {"\xE7\xBD\xB2\xE5", -1},
        {"\xC0\x80", -1}, {"\xE0\x80\xAF", -1}, {"\xF0\x80\x80\xAF", -1},  // overlong forms
        {"\xED\xA0\x80", -1},               // a surrogate
        {"\xF4\x90\x80\x80", -1}, {"\xF5\x80\x80\x80", -1},  // beyond U+10FFFF
        {"\xE3\x81\x82\x82\xA0", -1},       // あ, then a Shift-JIS half of a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_kind(c.text), c.kind) << ::testing::PrintToString(c.text);
        EXPECT_EQ(utf8_multibyte(c.text), c.kind > 0) << c.text;
        EXPECT_EQ(utf8_text(c.text), c.kind == 2) << c.text;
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
