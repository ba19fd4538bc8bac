// The whole scan as a table: lines in, lines out, under a fixed seed, on the in-memory platform.
#include "rewrite/scanner.h"

#include <gtest/gtest.h>

#include "driver/run.h"
#include "support/platform_memory.h"

namespace telka {
namespace {

std::string crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Long enough to be processed: the 256-byte rule is not what these cases are about.
const std::string kPadding = crlf({std::string(300, '-')});

const std::string kConfig = crlf({
    "HOB", "DEF_SIGN", "*SIG*",
    "SIGN_01", "general", "SIGN_END",
    "BOARD_01", "01CHAT", "chat one", "END", "BOARD_END",
    "BOARD_02", "01CHAT", "chat of the second board", "END", "BOARD_END",
    "BOARD_03", "01MISC", "misc", "END", "BOARD_END",
    "LINE_01", "NOTICE", "LINE_END",
    "END",
});

std::string run_on(const std::string& message, const std::string& config = kConfig) {
    MemoryPlatform fs;
    fs.put("TELKA.CFG", config);
    fs.put("HOB.TXT", kPadding + message);
    Console console;
    const char* argv[] = {"telka", "-q", "--seed", "1", "HOB.TXT", nullptr};
    int status = run_guarded(5, argv, {fs, console});
    EXPECT_EQ(status, 0) << fs.err;
    std::string out = fs.bytes("HOB.TXT");
    EXPECT_EQ(out.rfind(kPadding, 0), 0u);
    return out.substr(kPadding.size());
}

TEST(Scan, Table) {
    struct Case { const char* what; std::string in; std::string out; };
    const Case cases[] = {
        {"a marker in a body", crlf({"DW;CHAT;s", "*SIG*", "/ES"}), crlf({"DW;CHAT;s", "chat one", "/ES"})},
        {"trailing blanks count for nothing", crlf({"DW;CHAT;s", "*SIG* \t", "/ES  "}), crlf({"DW;CHAT;s", "chat one", "/ES"})},
        {"a leading blank does", crlf({"DW;CHAT;s", " *SIG*", "/ES"}), crlf({"DW;CHAT;s", " *SIG*", "/ES"})},
        {"the marker's letter case counts", crlf({"DW;CHAT;s", "*sig*", "/ES"}), crlf({"DW;CHAT;s", "*sig*", "/ES"})},
        {"/es ends a body too", crlf({"DR;CHAT;s", "/es", "*SIG*", "x"}), crlf({"DR;CHAT;s", "/es", "*SIG*", "x"})},
        {"/Es does not end it", crlf({"DW;CHAT;s", "/Es", "*SIG*", "/ES"}), crlf({"DW;CHAT;s", "/Es", "chat one", "/ES"})},
        {"a command in any letter case", crlf({"dw;chat;s", "*SIG*", "/ES"}), crlf({"dw;chat;s", "chat one", "/ES"})},
        {"of two boards of one name, the first", crlf({"DW;chat;s", "*SIG*", "*SIG*", "/ES"}),
         crlf({"DW;chat;s", "chat one", "chat one", "/ES"})},
        {"a board without signatures takes a general one", crlf({"DW;OTHER;s", "*SIG*", "/ES"}),
         crlf({"DW;OTHER;s", "general", "/ES"})},
        {"DJ names its board in field 4", crlf({"DJ;a;CHAT;MISC", "*SIG*", "/ES"}), crlf({"DJ;a;CHAT;MISC", "misc", "/ES"})},
        {"an excluded DW", crlf({"DW;NOTICE;s", "*SIG*", "/ES", "x"}), crlf({"DW;NOTICE;s", "*SIG*", "/ES", "x"})},
        {"an excluded DJ", crlf({"DJ;a;b;notice", "*SIG*", "/ES", "x"}), crlf({"DJ;a;b;notice", "*SIG*", "/ES", "x"})},
        {"a mail", crlf({"DM;someone", "*SIG*", "/ES"}), crlf({"DM;someone", "general", "/ES"})},
        {"outside a body", crlf({"*SIG*", "DX;CHAT", "*SIG*"}), crlf({"*SIG*", "DX;CHAT", "*SIG*"})},
    };
    for (const Case& c : cases) EXPECT_EQ(run_on(c.in), c.out) << c.what;
}

TEST(Scan, KeywordsInAnyLetterCase) {
    const std::string mixed = crlf({
        "hob", "def_sign", "*SIG*",
        "sign_01", "general", "Sign_End",
        "board_01", "01chat", "chat one", "end", "Board_End",
        "line_01", "notice", "line_end",
        "End",
    });
    const std::string message = crlf({"DW;CHAT;s", "*SIG*", "/ES", "DW;NOTICE;s", "*SIG*", "/ES", "DM;x", "*SIG*", "/ES"});
    EXPECT_EQ(run_on(message, mixed), run_on(message));
    EXPECT_EQ(run_on(message, mixed),
              crlf({"DW;CHAT;s", "chat one", "/ES", "DW;NOTICE;s", "*SIG*", "/ES", "DM;x", "general", "/ES"}));
}

}  // namespace
}  // namespace telka
