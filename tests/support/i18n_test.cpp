#include "support/i18n.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

// A translation may put the arguments in another order, as Japanese often must.
TEST(Format, FillsTheArgumentsInTurnOrByNumber) {
    const struct {
        const char* pattern;
        const char* filled;
    } cases[] = {
        {"%s: no profile %s", "HOB.TXT: no profile HOB"},
        {"%2$s のエントリ番号 %1$s", "HOB のエントリ番号 HOB.TXT"},
        {"%1$s %1$s", "HOB.TXT HOB.TXT"},
        {"100%% of %s", "100% of HOB.TXT"},
        {"%s %s %s", "HOB.TXT HOB "},  // an argument not given is empty
        {"ends in %", "ends in %"},
        {"%d stays", "%d stays"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.pattern, {"HOB.TXT", "HOB"}), c.filled) << c.pattern;
}

// Control bytes of names and texts, as coreutils quotes them; Shift-JIS and UTF-8 bytes stay.
TEST(Shown, ControlBytesAreQuoted) {
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"X\033]0;PWNED\007\033[2J.TXT", "X\\033]0;PWNED\\a\\033[2J.TXT"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there\b\v\f", "tab\\there\\b\\v\\f"},
        {std::string("nul\0\x01\x1F\x7F", 7), "nul\\000\\001\\037\\177"},
        {"\x93\xFA\x96\x7B.TXT", "\x93\xFA\x96\x7B.TXT"},  // 日本 in Shift-JIS
        {"\xE6\x97\xA5 \x95\\ ~", "\xE6\x97\xA5 \x95\\ ~"},  // UTF-8, and a second byte 0x5C
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text), c.shown) << ::testing::PrintToString(c.text);
        EXPECT_EQ(format("telka: %s: x\n", {c.text}), std::string("telka: ") + c.shown + ": x\n");
    }
}

// Until the catalogue is opened (and in the tests), a text is its English self.
TEST(Translate, WithoutACatalogueTheTextIsItsEnglishSelf) {
    const char* text = "telka: %s: no such message file\n";
    EXPECT_EQ(_(text), text);
    EXPECT_STREQ(P_("%s marker replaced", "%s markers replaced", 1), "%s marker replaced");
    EXPECT_STREQ(P_("%s marker replaced", "%s markers replaced", 2), "%s markers replaced");
    EXPECT_STREQ(P_("%s marker replaced", "%s markers replaced", 0), "%s markers replaced");
}

}  // namespace
}  // namespace telka
