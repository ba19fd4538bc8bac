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
