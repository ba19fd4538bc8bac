#include "console/console.h"

#include <gtest/gtest.h>

#include "text/fixed_texts.h"
#include "text/encoding.h"
#include "driver/run.h"
#include "system/testing/platform_memory.h"

namespace telka {
namespace {

// The banner goes out in UTF-8 without the converter: its stored form must be the converter's.
TEST(Console, TheBannerInUtf8IsTheConvertersOwn) {
    EXPECT_EQ(system_platform().encoding().sjis_to_utf8(fixed::kBanner, false), fixed::kBannerUtf8);
}

// ASCII goes out unconverted: the converter must give back every ASCII byte as it is,
// the backslash and the tilde among them.
TEST(Console, AsciiNeedsNoConverter) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(system_platform().encoding().sjis_to_utf8(ascii, true), ascii);
    Console utf8 = Console::from_locale_names("", "", "ja_JP.UTF-8");
    utf8.attach(system_platform());
    EXPECT_EQ(utf8.encode(ascii), ascii);
    EXPECT_EQ(utf8.encode("\x95\x5C.TXT"), "\xE8\xA1\xA8.TXT");  // 表.TXT
}

// The console's encoding: the locale's where it names one; in the C or POSIX locale, or none, a
// name typed in UTF-8 makes it UTF-8, and a Shift-JIS name or ASCII leaves it Shift-JIS.
TEST(Console, TheCLocaleFollowsANameTypedInUtf8) {
    struct Case { const char* lc_all; const char* lang; const char* name; bool utf8; };
    const Case cases[] = {
        {nullptr, nullptr, "\xE6\x97\xA5\xE6\x9C\xAC.TXT", true},  // 日本.TXT, env -i
        {"", nullptr, "\xE6\x97\xA5\xE6\x9C\xAC.TXT", true},
        {"C", nullptr, "\xE6\x97\xA5\xE6\x9C\xAC.TXT", true},
        {nullptr, "POSIX", "\xE6\x97\xA5\xE6\x9C\xAC.TXT", true},
        {nullptr, nullptr, "HOB.TXT", false},
        {nullptr, nullptr, "\x93\xFA\x96\x7B.TXT", false},            // 日本.TXT in Shift-JIS
        {"ja_JP.SJIS", nullptr, "\xE6\x97\xA5\xE6\x9C\xAC.TXT", false},  // a locale that says its encoding
        {nullptr, "ja_JP.UTF-8", "HOB.TXT", true},
    };
    for (const Case& c : cases) {
        Console console = Console::from_locale_names(c.lc_all, nullptr, c.lang);
        const char* argv[] = {"telka", "-q", c.name, nullptr};
        console.follow_typed_names(3, argv);
        EXPECT_EQ(console.utf8, c.utf8) << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-") << " " << c.name;
    }
}

// On Windows the console texts end their lines with CR LF, as on MS-DOS; the bytes of a file
// written to standard output are the file's own, and a CR LF there never becomes CR CR LF.
TEST(Console, CrLfForTextsOnlyAndOnlyWhereAsked) {
    std::string text = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n";
    std::string body;
    for (int i = 0; i < 12; ++i) body += "DW;CHAT;subject\r\ntext\r\n*SIG*\r\n/ES\r\n";
    std::string out[2], err[2];
    for (int crlf = 0; crlf < 2; ++crlf) {
        MemoryPlatform p;
        p.put("TELKA.CFG", text);
        p.put("HOB.TXT", body);
        Console console;
        console.crlf = crlf == 1;
        const char* argv[] = {"telka", "--dry-run", "--seed", "1", "HOB.TXT", "NONE.TXT", nullptr};
        run_guarded(6, argv, {p, console});
        out[crlf] = p.out;
        err[crlf] = p.err;
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NE(out[0].find("-- sig --\r\n"), std::string::npos) << out[0];
    std::string want;
    for (char c : err[0]) {
        if (c == '\n') want += '\r';
        want += c;
    }
    EXPECT_NE(err[0].find('\n'), std::string::npos);
    EXPECT_EQ(err[0].find('\r'), std::string::npos);
    EXPECT_EQ(err[1], want);
}

}  // namespace
}  // namespace telka
