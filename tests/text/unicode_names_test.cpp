/*
 * Checks the escape that carries a code point inside a byte-string name: 0xFF, then six upper-case
 * hexadecimal digits. It must come through upper-casing and the search for the last separator
 * intact.
 */
#include "text/unicode_names.h"

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace telka {
namespace {

TEST(UnicodeNames, AnEscapeRoundTripsAndSurvivesTheNameRules) {
    for (char32_t c : {char32_t(0xFC), char32_t(0x20AC), char32_t(0x1F600), char32_t(0x10FFFF), char32_t(1)}) {
        const std::string e = unicode_escape(c);
        ASSERT_EQ(e.size(), kUnicodeEscapeLength);
        EXPECT_EQ(unicode_escape_at(e, 0), c);
        std::string upper = "a" + e + "b";
        text_upper(upper);
        // Upper-casing steps over 0xFF and the digit after it as one two-byte character; the other
        // five digits are upper case already.
        EXPECT_EQ(upper, "A" + e + "B") << "upper-casing leaves the digits";
        EXPECT_EQ(after_last_separator("dir\\" + e + "\\x"), 4 + kUnicodeEscapeLength + 1);
    }
    // The literal is in two parts because a \x escape would take the digits after it as its own.
    EXPECT_EQ(unicode_escape(0xFC), "\xFF" "0000FC");
}

TEST(UnicodeNames, WhatIsNoEscape) {
    EXPECT_FALSE(holds_unicode_escape("HOB"));
    EXPECT_FALSE(holds_unicode_escape("\xFF" "0000F"));     // cut short
    EXPECT_FALSE(holds_unicode_escape("\xFF" "0000fc"));    // lower case: not ours
    EXPECT_FALSE(holds_unicode_escape("\xFF" "110000"));    // beyond Unicode
    EXPECT_FALSE(holds_unicode_escape("\x95\\\x82\xA0"));  // Shift-JIS
    EXPECT_TRUE(holds_unicode_escape("M\xFF" "0000FCLLER"));
}

}  // namespace
}  // namespace telka
