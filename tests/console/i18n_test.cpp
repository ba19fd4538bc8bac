#include "console/i18n.h"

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
        {"\xE6\x97\xA5 \xE0\\ ~", "\xE6\x97\xA5 \xE0\\ ~"},  // UTF-8, and a stray byte of 0xA0 or above
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text), c.shown) << ::testing::PrintToString(c.text);
        EXPECT_EQ(format("telka: %s: x\n", {c.text}), std::string("telka: ") + c.shown + ": x\n");
    }
}

// C1 controls (as characters and as stray bytes), DEL and the bidirectional controls, in a text
// read as UTF-8 (a UTF-8 console) and as Shift-JIS (any other): a terminal that honours them would
// move its cursor or show the name as another. Characters around them stay as they are.
TEST(Shown, C1AndBidirectionalControlsAreQuotedInBothEncodings) {
    const struct {
        std::string text;
        const char* utf8;  // as a UTF-8 console shows it
        const char* sjis;  // as any other shows it
    } cases[] = {
        {"A\xC2\x9B" "31mB.TXT", "A\\302\\23331mB.TXT", "A\\302\\23331mB.TXT"},  // U+009B, CSI
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\302\\200\\302\\237\xC2\xA0", "\\302\\200\\302\\237\xC2\xA0"},
        {"A\x9B" "31m", "A\\23331m", "A\\23331m"},              // a stray CSI byte
        {"A\x9B" "H", "A\\233H", "A\x9B" "H"},                 // in Shift-JIS a character
        {"\x80\x81", "\\200\\201", "\\200\\201"},              // no character in either
        {"txt.\xE2\x80\xAE" "exe", "txt.\\342\\200\\256exe", "txt.\\342\\200\\256exe"},  // U+202E
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255",
         "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255"},
        {"\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
         "\\342\\201\\246\\342\\201\\251\\342\\200\\216\\342\\200\\217\\330\\234",
         "\\342\\201\\246\\342\\201\\251\\342\\200\\216\\342\\200\\217\\330\\234"},
        {"\xE2\x81\xA5\xE2\x80\x90", "\xE2\x81\xA5\xE2\x80\x90", "\xE2\x81\xA5\xE2\x80\\220"},  // their neighbours
        {"\xE3\x83\x9B.TXT", "\xE3\x83\x9B.TXT", "\xE3\x83\\233.TXT"},  // ホ in UTF-8: 0x9B inside a character
        {"\x83\x7A\x83\x62\x83\x9B.TXT", "\\203z\\203b\\203\\233.TXT", "\x83\x7A\x83\x62\x83\x9B.TXT"},  // Shift-JIS
        {"\x95\\", "\\225\\", "\x95\\"},  // 表, whose second byte is 0x5C
        {"\xF0\x9F\x98\x80\x7F", "\xF0\x9F\x98\x80\\177", "\xF0\x9F\x98\x80\\177"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text, true), c.utf8) << ::testing::PrintToString(c.text);
        EXPECT_EQ(shown(c.text, false), c.sjis) << ::testing::PrintToString(c.text);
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
