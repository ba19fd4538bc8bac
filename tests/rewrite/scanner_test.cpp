// The scan as a table: lines in through an in-memory reader, lines out through a writer that
// keeps them, under a fixed seed.
#include "rewrite/scanner.h"

#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "memory_io.h"
#include "console/convert_advice.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

// Each signature list holds a single entry, so whichever number is drawn, the same text is written
// and the tests can expect fixed output. CHAT stands twice with different texts, which shows which
// of the two boards was matched. NOTICE, under LINE_01, is the excluded board, and a name in none
// of the blocks, such as OTHER, falls back to "general".
const std::string kConfig = crlf({
    "HOB", "DEF_SIGN", "*SIG*",
    "SIGN_01", "general", "SIGN_END",
    "BOARD_01", "01CHAT", "chat one", "END", "BOARD_END",
    "BOARD_02", "01CHAT", "chat of the second board", "END", "BOARD_END",
    "BOARD_03", "01MISC", "misc", "END", "BOARD_END",
    "LINE_01", "NOTICE", "LINE_END",
    "END",
});

// What one scan leaves behind: the text written, the counters msg_scan returned, and the
// replacement reports in the order the callback received them.
struct Scanned {
    std::string out;
    ScanCounts counts;
    std::vector<std::string> replaced;  // "line target board.entry" for each marker
};

// Loads the profile HOB from the given configuration and runs msg_scan over the message, all in
// memory. The tuning reaches both sides, the reader whole and the writer by its buffer size, so a
// test can force lines to straddle reads without changing what it expects.
Scanned scan(const std::string& message, const std::string& config = kConfig, const BufferTuning& tuning = {}) {
    MemoryPlatform fs;
    fs.put("TELKA.CFG", config);
    Random rng;
    // Seeded before config_load, because the loader is handed the same generator that msg_scan
    // later draws from.
    rnd_seed(rng, 1);
    const SignatureTables tables = config_load(fs, rng, Folder(), "HOB");
    LineReader in = testing::reader_of(fs, "HOB.TXT", message, tuning);
    testing::StringWriter out(tuning.buffer_size);
    Scanned got;
    got.counts = msg_scan(tables, in, out, rng, [&](const Replacement& r) {
        got.replaced.push_back(std::to_string(r.line) + " " + std::string(r.target) + " " + std::to_string(r.board) +
                               "." + std::to_string(r.entry) + (r.empty ? " empty" : ""));
    });
    out.close();
    got.out = out.text();
    return got;
}

std::string run_on(const std::string& message, const std::string& config = kConfig) { return scan(message, config).out; }

TEST(Scan, Table) {
    struct Case { const char* what; std::string in; std::string out; };
    // Input and output differ only in the marker lines that are replaced; even the trailing blanks
    // of "/ES  " are gone from the output, while the letter case of commands and end lines stays
    // as typed. Several cases put a marker or an "x" after the end line to show that the body is
    // really over and later lines are copied through.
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
        // the board's name is compared as upper-casing leaves it: the byte after a first byte stays
        {"a letter after a first byte is not upper-cased", crlf({"dw;\x82" "chat;s", "*SIG*", "/ES"}),
         crlf({"dw;\x82" "chat;s", "general", "/ES"})},
        {"a first byte that ends the name", crlf({"DW;chat\x82;s", "*SIG*", "/ES"}), crlf({"DW;chat\x82;s", "general", "/ES"})},
        {"a longer name is another board", crlf({"DW;chatter;s", "*SIG*", "/ES"}), crlf({"DW;chatter;s", "general", "/ES"})},
        {"outside a body", crlf({"*SIG*", "DX;CHAT", "*SIG*"}), crlf({"*SIG*", "DX;CHAT", "*SIG*"})},
    };
    // The default tuning runs first, then a 16-byte buffer with reads of 1, 2 and 3 bytes, so that
    // CR LF pairs, markers and commands get split between reads at many places. The expected text
    // is the same for all four runs.
    for (const Case& c : cases) {
        EXPECT_EQ(run_on(c.in), c.out) << c.what;
        // the same through buffers of a few bytes and reads of one to three
        for (std::size_t limit = 1; limit <= 3; ++limit)
            EXPECT_EQ(scan(c.in, kConfig, {16, limit}).out, c.out) << c.what << ", reads of " << limit;
    }
}

TEST(Scan, CountsAndTheReplacementsAsTheyAreMade) {
    const Scanned got = scan(crlf({"DW;CHAT;s", "*SIG*", "x", "*SIG*", "/ES", "DW;NOTICE;s", "*SIG*", "/ES",
                                   "DM;someone", "*SIG*", "/ES", "last"}));
    EXPECT_EQ(got.counts.messages_followed, 2u);
    EXPECT_EQ(got.counts.markers_replaced, 3u);
    EXPECT_EQ(got.counts.messages_excluded, 1u);
    EXPECT_EQ(got.replaced, (std::vector<std::string>{"2 CHAT 1.1", "4 CHAT 1.1", "10 _mail_ 0.1"}));
}

// A report names the board upper-cased, in whichever letter case the command has it, at every
// marker of the body; a mail's name stays as it is.
TEST(Scan, ReplacementsNameTheBoardUpperCased) {
    // Two markers in the first body check that the name is still upper-cased at the second one.
    // NEWS is not in the configuration, so its report carries the name from the command together
    // with board 0, the general list.
    const Scanned got = scan(crlf({"dw;chat;s", "*SIG*", "*SIG*", "/ES", "DM;someone", "*SIG*", "/ES", "dj;a;b;News",
                                   "x", "*SIG*", "/ES", "last"}));
    EXPECT_EQ(got.replaced, (std::vector<std::string>{"2 CHAT 1.1", "3 CHAT 1.1", "6 _mail_ 0.1", "10 NEWS 0.1"}));
}

// Each input must stop the scan with a Fatal of status kExitInput. Its two strings are checked
// apart: for an unfinished body, text holds only the short error line and diagnostic the
// explanation; in the other cases text holds the whole message and diagnostic is empty.
TEST(Scan, FailuresEndTheRunWithStatus2) {
    struct Case { const char* what; std::string in; std::string text; std::string diagnostic; };
    const Case cases[] = {
        {"a body without its end line", crlf({"x", "DW;CHAT;s", "*SIG*", "last"}), " --- error ---\n",
         "telka: HOB.TXT:2: the message to CHAT begun here has no end line (/ES) before the end of the file\n"},
        {"one whose board is in lower case", crlf({"x", "DW;NOTICE;s", "/ES", "dw;chat;s", "y", "last"}), " --- error ---\n",
         "telka: HOB.TXT:4: the message to CHAT begun here has no end line (/ES) before the end of the file\n"},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + crlf({"DW;CHAT;s", "/ES"}),
         "telka: HOB.TXT: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n", ""},
        {"a UTF-16 byte-order mark", std::string("\xFF\xFE" "D\0W\0\r\0\n\0", 10),
         "telka: HOB.TXT: the file begins with a UTF-16 byte-order mark (a \"Unicode\" text), and telka reads Shift-JIS "
         "text; " + convert_advice(ForeignText::utf16_marked) + "\n", ""},
        {"text after a Ctrl-Z", crlf({"a", "b"}) + "\x1A" "DW;CHAT\r\n",
         "telka: HOB.TXT:3: a Ctrl-Z ends the text here, but 9 bytes follow it\n", ""},
    };
    for (const Case& c : cases) {
        Fatal f = testing::expect_fatal([&] { scan(c.in); }, kExitInput);
        EXPECT_EQ(f.text, c.text) << c.what;
        EXPECT_EQ(f.diagnostic, c.diagnostic) << c.what;
    }
}

TEST(Scan, KeywordsInAnyLetterCase) {
    // Only keywords and board names change case. The marker stays "*SIG*", because its own letter
    // case counts. Boards 2 and 3 are left out, as the message below never reaches them.
    const std::string mixed = crlf({
        "hob", "def_sign", "*SIG*",
        "sign_01", "general", "Sign_End",
        "board_01", "01chat", "chat one", "end", "Board_End",
        "line_01", "notice", "line_end",
        "End",
    });
    const std::string message = crlf({"DW;CHAT;s", "*SIG*", "/ES", "DW;NOTICE;s", "*SIG*", "/ES", "DM;x", "*SIG*", "/ES"});
    // Equality with the ordinary configuration alone would also hold if both runs went wrong in
    // the same way, so the next check pins the actual text.
    EXPECT_EQ(run_on(message, mixed), run_on(message));
    EXPECT_EQ(run_on(message, mixed),
              crlf({"DW;CHAT;s", "chat one", "/ES", "DW;NOTICE;s", "*SIG*", "/ES", "DM;x", "general", "/ES"}));
}

}  // namespace
}  // namespace telka

namespace telka {
namespace {

// What a near-miss differs by, in short.
std::string differences(const NearMiss& m) {
    // The order of the tests below fixes the order of the words in the expected strings, as in
    // "case,before 2,after 1"; a new flag needs a place here and in the table.
    std::string s;
    auto add = [&s](const std::string& what) { s += (s.empty() ? "" : ",") + what; };
    if (m.differences & NearMiss::letter_case) add("case");
    if (m.differences & NearMiss::full_width) add("full");
    if (m.differences & NearMiss::half_width) add("half");
    if (m.differences & NearMiss::blanks_before) add("before " + std::to_string(m.before));
    if (m.differences & NearMiss::other_blanks_before) add("other before");
    if (m.differences & NearMiss::spaces_after) add("after " + std::to_string(m.after));
    if (m.differences & NearMiss::other_blanks_after) add("other after");
    return s;
}

// "line: differences" for each near-miss the scan told of, and the text it wrote.
std::pair<std::vector<std::string>, std::string> near_misses(const std::string& marker, const std::string& message,
                                                             const BufferTuning& tuning = {}) {
    // The configuration has no boards, so a replaced marker becomes "general" whatever board the
    // message names. NOTICE is still excluded.
    MemoryPlatform fs;
    fs.put("TELKA.CFG", crlf({"HOB", "DEF_SIGN", marker.c_str(), "SIGN_01", "general", "SIGN_END", "LINE_01", "NOTICE",
                              "LINE_END", "END"}));
    // No seed is needed here: with one general signature, the draw cannot change the text.
    Random rng;
    const SignatureTables tables = config_load(fs, rng, Folder(), "HOB");
    LineReader in = testing::reader_of(fs, "HOB.TXT", message, tuning);
    testing::StringWriter out(tuning.buffer_size);
    std::vector<std::string> told;
    // No replacement callback is passed, only the one for near-misses. The line's text is copied
    // into a string during the call, so the list does not depend on the reader's buffer
    // afterwards.
    const ScanCounts counts = msg_scan(tables, in, out, rng, {}, nullptr, [&](const NearMiss& m) {
        told.push_back(std::to_string(m.line) + ": " + std::string(m.text) + ": " + differences(m));
    });
    out.close();
    // The counter and the callback must agree, one call for each near-miss counted.
    EXPECT_EQ(counts.near_misses, told.size());
    return {told, out.text()};
}

// A body line that is the marker but for its form is told, and left as it is; the replacement
// rule is the same as ever.
TEST(NearMisses, Table) {
    const std::string ideographic = "\x81\x40";                        // 　
    const std::string wide_sig = "\x81\x96\x82\x72\x82\x68\x82\x66\x81\x96";  // ＊ＳＩＧ＊
    const std::string wide_lower = "\x81\x96\x82\x93\x82\x89\x82\x87\x81\x96";  // ＊ｓｉｇ＊
    const std::string kanji_marker = "\x81\x96\x8F\x90\x96\xBC\x81\x96";       // ＊署名＊
    // Here told is the expected differences, and an empty string means that nothing may be
    // reported.
    struct Case { std::string marker; std::string line; const char* told; };
    // Blanks are counted as characters, not bytes: a tab, a space and a two-byte full-width blank
    // before the marker give "before 3". Behind it an ASCII space does not count, so full-width,
    // space, full-width gives "after 2". "full" and "half" tell what the line has where the marker
    // has the other width, and the "other" forms arise when the marker itself carries the blank
    // that the line lacks.
    const Case cases[] = {
        {"*SIG*", "*SIG*" + ideographic, "after 1"},
        {"*SIG*", "*SIG*" + ideographic + " " + ideographic, "after 2"},
        {"*SIG*", " *SIG*", "before 1"},
        {"*SIG*", "\t " + ideographic + "*SIG*", "before 3"},
        {"*SIG*", "*sig*", "case"},
        {"*SIG*", "*Sig*", "case"},
        {"*SIG*", wide_sig, "full"},
        {"*SIG*", wide_lower, "case,full"},
        {"*SIG*", "  *sig*" + ideographic, "case,before 2,after 1"},
        {"*SIG*", "*\x82\x72IG*", "full"},              // one letter full-width
        {"*sig*", "*SIG*", "case"},
        {wide_sig, "*SIG*", "half"},
        {wide_sig, "*\x82\x72\x82\x68\x82\x66*", "half"},  // ＳＩＧ between ASCII stars
        {"* SIG *", "*" + ideographic + "SIG" + ideographic + "*", "full"},
        {"*" + ideographic + "SIG" + ideographic + "*", "*" + ideographic + "SIG *", "half"},
        {kanji_marker, kanji_marker + ideographic, "after 1"},
        {kanji_marker, " " + kanji_marker, "before 1"},
        {kanji_marker, "*\x8F\x90\x96\xBC*", "half"},
        {" *SIG*", "*SIG*", "other before"},
        {"*SIG*" + ideographic, "*SIG*", "other after"},
        {"--", "\x81\x7C\x81\x7C", "full"},              // －－
        {"SIG", "sig", "case"},
        {"SIG", "\x82\x72\x82\x68\x82\x66", "full"},      // ＳＩＧ
        {"sig", "\x82\x72\x82\x68\x82\x66", "case,full"},
        {"\x8F\x90\x96\xBC", "\x8F\x90\x96\xBC\x81\x40", "after 1"},  // 署名　
        {"\x8F\x90\x96\xBC", "\x81\x40\x8F\x90\x96\xBC", "before 1"},
        // not near-misses: another text, one more character, the marker inside a line
        {"*SIG*", "*SIGN*", ""},
        {"*SIG*", "*SIG", ""},
        {"*SIG*", "**SIG*", ""},
        {"*SIG*", "*SIG* x", ""},
        {"*SIG*", "x *SIG*", ""},
        {"*SIG*", "*S I G*", ""},
        {"*SIG*", ideographic, ""},
        {"*SIG*", "", ""},
        {kanji_marker, "\x81\x96\x8F\x90\x96\xBD\x81\x96", ""},  // another kanji
        {"*\x8F\x90*", "*\x8F\x91*", ""},
        {"*SIG*", "\x82\x72\x82\x68\x82\x66", ""},   // ＳＩＧ without its stars
        // a blank marker has none
        {"", ideographic, ""},
    };
    for (const Case& c : cases) {
        const std::string message = crlf({"DW;CHAT;s", c.line.c_str(), "/ES", "last"});
        // Small buffers and reads can cut a double-byte character in two; the reports must not
        // change.
        for (const BufferTuning& tuning : {BufferTuning{}, BufferTuning{16, 1}, BufferTuning{16, 3}}) {
            const auto [told, out] = near_misses(c.marker, message, tuning);
            // The tested line is always the second of the message, so a full report reads like "2:
            // *sig*: case".
            const std::vector<std::string> want =
                *c.told ? std::vector<std::string>{"2: " + c.line + ": " + c.told} : std::vector<std::string>{};
            EXPECT_EQ(told, want) << c.marker << " / " << c.line << ", buffer " << tuning.buffer_size;
            // For the blank marker only the absence of reports is checked, not the text written.
            if (!c.marker.empty()) {
                EXPECT_EQ(out, message) << c.line;  // left as it is
            }
        }
    }
}

// Only where the marker would have been replaced: not outside a body, nor in an excluded message.
TEST(NearMisses, OnlyInFollowedBodies) {
    const std::string message = crlf({" *SIG*", "DW;NOTICE;s", "*sig*", "/ES", "x", "*sig*", "DW;CHAT;s", "x", "*SIG*",
                                      "*sig*", "/ES", "DM;x", " *SIG*", "/ES", "last"});
    for (const BufferTuning& tuning : {BufferTuning{}, BufferTuning{16, 2}}) {
        const auto [told, out] = near_misses("*SIG*", message, tuning);
        // The second report has two blanks after the colon, one from the separator and one from
        // the line itself.
        EXPECT_EQ(told, (std::vector<std::string>{"10: *sig*: case", "13:  *SIG*: before 1"}));
        EXPECT_EQ(out, crlf({" *SIG*", "DW;NOTICE;s", "*sig*", "/ES", "x", "*sig*", "DW;CHAT;s", "x", "general", "*sig*",
                             "/ES", "DM;x", " *SIG*", "/ES", "last"}));
    }
}

}  // namespace
}  // namespace telka
