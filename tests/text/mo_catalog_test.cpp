/*
 * Loads .mo catalogues from the fixture folder as plain bytes and looks translations up by msgid,
 * plural entries by their singular msgid. A failed lookup gives a null pointer, and a refused load
 * leaves the catalogue empty, so a lookup on it fails the same way.
 */
#include "text/mo_catalog.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace telka {
namespace {

std::string fixture(const char* name) { return testing::read_file(std::string(TELKA_MO_FIXTURES) + "/" + name); }

// msgfmt's own files, in both byte orders
TEST(MoCatalog, FindsWhatMsgfmtWrote) {
    for (const char* name : {"one_form.mo", "one_form_big.mo"}) {
        SCOPED_TRACE(name);
        MoCatalog mo;
        ASSERT_TRUE(mo.load(fixture(name)));
        ASSERT_NE(mo.find("no such message file"), nullptr);
        EXPECT_STREQ(mo.find("no such message file"), "そのようなメッセージファイルはありません");
        // With nplurals=1 and plural=0 the rule yields form 0 whatever n is, so all four counts
        // share one text.
        for (unsigned long n : {0UL, 1UL, 2UL, 1000UL}) EXPECT_STREQ(mo.find_plural("%s marker replaced", n), "%s 個の印を置き換えました");
        EXPECT_EQ(mo.find("a guess"), nullptr) << "msgfmt leaves fuzzy entries out";
        EXPECT_EQ(mo.find("not translated"), nullptr);
        EXPECT_EQ(mo.find("no such message"), nullptr) << "a prefix is not the msgid";
        EXPECT_EQ(mo.find(""), nullptr) << "the header is no translation";
        EXPECT_EQ(mo.header("Plural-Forms"), "nplurals=1; plural=0;");
    }
}

TEST(MoCatalog, PicksThePluralForm) {
    MoCatalog mo;
    ASSERT_TRUE(mo.load(fixture("two_forms.mo")));
    EXPECT_STREQ(mo.find_plural("%s marker replaced", 1), "one: %s");
    // Zero takes the second form along with 2; of these three counts only 1 takes the first.
    EXPECT_STREQ(mo.find_plural("%s marker replaced", 0), "many: %s");
    EXPECT_STREQ(mo.find_plural("%s marker replaced", 2), "many: %s");
}

TEST(MoCatalog, RefusesWhatIsNoCatalogue) {
    const std::string good = fixture("one_form.mo");
    std::string bad_magic = good;
    bad_magic[0] = 'x';
    std::string offset_outside = good;
    offset_outside[12] = '\xFF';  // the table of msgids past the end
    offset_outside[13] = '\xFF';
    // 19 bytes stop one short of the end of the header's second table offset, which fills bytes 16
    // to 19; half the file keeps its magic number but loses what lies behind.
    for (const std::string& bytes : {std::string(), good.substr(0, 19), bad_magic, good.substr(0, good.size() / 2),
                                     offset_outside}) {
        MoCatalog mo;
        EXPECT_FALSE(mo.load(bytes)) << bytes.size() << " bytes";
        EXPECT_TRUE(mo.empty());
        EXPECT_EQ(mo.find("no such message file"), nullptr);
    }
}

}  // namespace
}  // namespace telka
