// The fast scan against the plain one: every boundary of a buffer that a line, a CR LF, a run
// of unchanged lines, trailing blanks or a Ctrl-Z can fall on, and random files of every kind
// of line, read through tiny buffers and short reads.
#include <gtest/gtest.h>

#include <random>

#include "config/config_reader.h"
#include "japanese_texts.h"
#include "memory_io.h"
#include "rewrite/reference_scan.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

const std::string kConfig = crlf({
    "HOB", "DEF_SIGN", "*SIG*",
    "SIGN_01", "general", "SIGN_END",
    "SIGN_02", "general two", "  second line", "SIGN_END",
    "BOARD_01", "01CHAT", "chat one", "END", "02CHAT", "chat two", "END", "BOARD_END",
    "LINE_01", "NOTICE", "LINE_END",
    "END",
});
// No marker line: every blank line of a body is a marker.
const std::string kNoMarker = crlf({"HOB", "SIGN_01", "general", "SIGN_END", "END"});
// A marker that is also an end line: the end line wins.
const std::string kEndMarker = crlf({"HOB", "DEF_SIGN", "/ES", "SIGN_01", "general", "SIGN_END", "END"});

SignatureTables tables_of(const std::string& config) {
    MemoryPlatform fs;
    fs.put("TELKA.CFG", config);
    Random rng;
    return config_load(fs, rng, Folder(), "HOB");
}

// What the fast scan makes of `file` through `tuning`, against the plain scan; empty if alike.
std::string compare(const SignatureTables& tables, const std::string& file, const BufferTuning& tuning) {
    Random want_rng, got_rng;
    rnd_seed(want_rng, 7);
    rnd_seed(got_rng, 7);
    const reference::Result want = reference::scan(tables, file, want_rng);
    const reference::Result got = reference::real_scan(tables, file, got_rng, tuning);
    return reference::difference(want, want_rng, got, got_rng);
}

// Every buffer size from 4 to 48 bytes, each with whole reads and reads of 1, 2, 3 and 5 bytes,
// and lines taken whole or, when longer than the longest text a line is compared with, in pieces.
void expect_alike_at_every_boundary(const SignatureTables& tables, const std::string& file, const std::string& what) {
    EXPECT_EQ(compare(tables, file, {}), "") << what;
    EXPECT_EQ(compare(tables, file, {kBufferSize, 0, kSyncBehind, 1}), "") << what << ", in pieces";
    for (std::size_t size = 4; size <= 48; ++size)
        for (std::size_t limit : {0, 1, 2, 3, 5})
            for (std::size_t longest : {kLongestLine, std::size_t{1}})
                EXPECT_EQ(compare(tables, file, {size, limit, kSyncBehind, longest}), "")
                    << what << ", buffer " << size << ", reads of " << limit << ", longest line " << longest;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(ScanAgainstReference, TheReferenceWritesTheExpectedBytes) {
    const SignatureTables tables = tables_of(kConfig);
    struct Case { const char* what; std::string in; std::string out; };
    const Case cases[] = {
        {"lines as they are", crlf({"a", "DW;NOTICE;x", "*SIG*", "/ES", "b"}), crlf({"a", "DW;NOTICE;x", "*SIG*", "/ES", "b"})},
        {"trailing blanks, LF alone, CR CR LF", "a \t\r\nb\nc\r\r\nd\r\n", crlf({"a", "b", "c", "d"})},
        {"a last line without its end, CRs after it", "a\r\nb\r\r", crlf({"a", "b"})},
        {"a Ctrl-Z and its padding", "a\r\nb\x1A\r\n \x1A", crlf({"a", "b"})},
        {"a marker replaced, the end line trimmed", crlf({"DW;CHAT;x", "*SIG* ", "/ES\t"}), crlf({"DW;CHAT;x", "chat two", "/ES"})},
    };
    for (const Case& c : cases) {
        Random rng;
        rnd_seed(rng, 7);
        const reference::Result r = reference::scan(tables, c.in, rng);
        EXPECT_FALSE(r.refused) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
    Random rng;
    EXPECT_TRUE(reference::scan(tables, "a\r\n\x1A text", rng).refused);
    EXPECT_TRUE(reference::scan(tables, crlf({"DM;x", "body"}), rng).refused);
    EXPECT_TRUE(reference::scan(tables, "\xEF\xBB\xBFmessage\r\n", rng).refused);
    EXPECT_TRUE(reference::scan(tables, "a\r\nd\re\r\n", rng).refused);         // a line ended by CR alone
    EXPECT_TRUE(reference::scan(tables, "a\r\n\xE3\x81\x82\r\n", rng).refused);  // a line of UTF-8 text
    // the encoding of the whole text
    EXPECT_FALSE(reference::scan(tables, crlf({words::kRanran, words::kGakugaku}), rng).refused);
    EXPECT_TRUE(reference::scan(tables, crlf({"a", words::kUtf8Nihon}), rng).refused);
    EXPECT_FALSE(reference::scan(tables, crlf({words::kRanran, "x\x80"}), rng).refused);
    EXPECT_TRUE(reference::scan(tables, crlf({words::kRanran, "x\xC2\xA0"}), rng).refused);
    EXPECT_TRUE(reference::scan(tables, crlf({words::kEuc1}), rng).refused);
    EXPECT_TRUE(reference::scan(tables, crlf({"a", words::kJis1}), rng).refused);
    EXPECT_FALSE(reference::scan(tables, crlf({words::kHalfWidth1, words::kHalfWidth2}), rng).refused);
}

TEST(ScanAgainstReference, EveryBufferBoundary) {
    const SignatureTables tables = tables_of(kConfig);
    const std::string unchanged = crlf({"DW;CHAT;subject", "a line of the body", "another one", "*SIG*", "more",
                                        "/ES", "between messages", "DW;NOTICE;n", "*SIG*", "/ES"});
    struct Case { const char* what; std::string in; };
    const Case cases[] = {
        {"a line that spans buffers", crlf({"DW;CHAT;s", std::string(100, 'x'), "*SIG*", std::string(70, 'y') + " ", "/ES"})},
        {"CR LF across a boundary, at every offset", repeat(crlf({"DW;CHAT;s", "ab", "abc", "abcd", "*SIG*", "/ES"}), 3)},
        {"runs of unchanged lines across boundaries", repeat(unchanged, 3)},
        {"trailing blanks across boundaries", repeat(crlf({"DW;CHAT;s  ", "body \t ", " \t", "*SIG*\t\t", "/ES   "}), 3)},
        {"LF alone", "DW;CHAT;s\nbody\n*SIG*\n/ES\nafter\n"},
        {"CR CR LF", "DW;CHAT;s\r\r\nbody\r\n*SIG*\r\r\r\n/ES\r\r\nlast\r\n"},
        {"a CR inside a line", "DW;CHAT;s\r\nbody\r\n*SIG*\r\r\r\n/E\rS\r\nlast\r\n"},
        {"a line of UTF-8 text", repeat(unchanged, 2) + "\xE7\xBD\xB2\xE5\x90\x8D\r\n" + unchanged},
        // the fast walk looks at a UTF-8 line from its first high byte: here one of a two-byte
        // sequence, before and after Shift-JIS lines have settled what the file looks like
        {"a UTF-8 line whose first high byte begins a two-byte sequence",
         unchanged + "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n" + unchanged},
        {"Shift-JIS lines, then a UTF-8 line whose first high byte begins a two-byte sequence",
         repeat(crlf({"DW;CHAT;\x8F\x90", "\x93\xFA\x96\x7B\x8C\xEA", "*SIG*", "/ES"}), 2) +
             "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n" + unchanged},
        {"a UTF-8 line longer than a 16-byte block",
         unchanged + std::string(20, 'a') + repeat("\xE7\xBD\xB2\xE5\x90\x8D", 4) + "\r\n" + unchanged},
        {"Shift-JIS text", repeat(crlf({"DW;CHAT;\x8F\x90", "\x93\xFA\x96\x7B\x8C\xEA", "*SIG*", "/ES"}), 3)},
        {"Shift-JIS words that are valid UTF-8",
         repeat(crlf({"DW;CHAT;s", words::kGenwaku, words::kYudejiru, "*SIG*", words::kGakugaku, words::kRanran, "/ES"}), 2)},
        {"UTF-8 that is valid CP932 too, judged at the end", unchanged + crlf({words::kUtf8Nihon}) + unchanged},
        {"a Shift-JIS word that is valid UTF-8, then a byte no CP932", unchanged + crlf({words::kRanran, "x\x80"})},
        {"a Shift-JIS word that is valid UTF-8, then UTF-8 no CP932", unchanged + crlf({words::kRanran, "x\xC2\xA0"})},
        {"EUC-JP", unchanged + crlf({words::kEuc1, words::kEuc2}) + unchanged},
        {"ISO-2022-JP", unchanged + crlf({words::kJis1, words::kJis2}) + unchanged},
        {"half-width katakana", repeat(unchanged + crlf({words::kHalfWidth1, words::kHalfWidth2}), 2)},
        {"a Ctrl-Z at the end", unchanged + "\x1A"},
        {"a Ctrl-Z ending the last line, padding after it", unchanged + "tail\x1A\r\n\x1A \t\r\n"},
        {"text after a Ctrl-Z", unchanged + "\x1A\r\nmore text\r\n"},
        {"a last line without its end", unchanged + "DW;CHAT;last"},
        {"only CRs after the last line", unchanged + "\r\r\r"},
        {"empty lines", repeat("\r\n\n\r\n", 5) + unchanged},
        {"a body that does not end", crlf({"DW;CHAT;s", "a", "b", "c", "d", "e", "f", "g"})},
        {"a body that ends on the last line", crlf({"DW;CHAT;s", "a", "b", "c", "d", "e", "f", "/ES"})},
        {"a byte-order mark", "\xEF\xBB\xBF" + unchanged},
        {"NUL bytes", crlf({"DW;CHAT;s", std::string("a\0b", 3), std::string("*SIG*\0", 6), "/ES"})},
        // the fast walk looks 16 bytes at a time: a CR further back than the block before the LF's
        {"a CR two 16-byte blocks before its LF", unchanged + "a\r" + std::string(40, 'b') + "\r\n" + unchanged},
        {"a CR at the end of a block, two before its LF", unchanged + std::string(15, 'a') + "\r" + std::string(16, 'b') + "\r\n" + unchanged},
        {"command lines with trailing blanks", unchanged + crlf({"DW;CHAT  ", "*SIG*", "/ES", "DJ;a;b;CHAT \t", "*SIG*", "/ES"}) + unchanged},
        // lines longer than any text they are compared with, which come in pieces
        {"long lines with trailing blanks", crlf({"DW;CHAT;a long subject " + std::string(60, ' ') + "\t",
                                                  std::string(90, 'x') + std::string(40, ' ') + " \t ", "*SIG*",
                                                  "y" + std::string(50, ' ') + "\ty" + std::string(70, '\t'), "/ES"})},
        {"a long line of blanks, and blanks then a marker", crlf({"DW;CHAT;s", std::string(80, ' '),
                                                                 "*SIG*" + std::string(80, ' '), "/ES"})},
        {"a long line ending in blanks and CRs", "DW;CHAT;s\r\n" + std::string(50, 'a') + " \t \r\r\n*SIG*\r\n/ES\r\n"},
        {"long command lines", crlf({"DW;CHAT;" + std::string(80, 's'), "*SIG*", "/ES",
                                     "dj;" + std::string(70, 'a') + ";b;chat;" + std::string(40, 'c'), "*SIG*", "/ES",
                                     "DW;" + std::string(90, 'N'), "*SIG*", "/ES", "DM;" + std::string(70, 'm'), "*SIG*", "/ES",
                                     "DW" + std::string(80, 'x'), "*SIG*", "/ES", "DR;NOTICE;" + std::string(80, 'r'), "*SIG*",
                                     "/ES", "DR;NOTICE   " + std::string(60, ' ') + ";x", "*SIG*", "/ES"})},
        {"a long last line", unchanged + std::string(100, 'z') + "   "},
        {"a long line in a body that does not end", crlf({"DW;CHAT;s", "a", std::string(100, 'b') + "  "})},
        {"long Shift-JIS and UTF-8 lines", crlf({"DW;CHAT;s", repeat("\x93\xFA\x96\x7B\x8C\xEA ", 12), "*SIG*", "/ES"}) +
                                           repeat("\xE7\xBD\xB2\xE5\x90\x8D", 12) + "\r\n" + unchanged},
        {"a long first line with a byte-order mark", "\xEF\xBB\xBF" + std::string(100, 'a') + "\r\n" + unchanged},
        {"a long line of ISO-2022-JP", unchanged + repeat(words::kJis1, 8) + "\r\n" + unchanged},
        {"a long line with a CR inside", unchanged + std::string(50, 'a') + "\rb" + std::string(50, 'a') + "\r\n"},
        {"a long line with a NUL byte", unchanged + std::string(50, 'a') + std::string(1, '\0') + std::string(50, 'a') + "\r\n"},
        {"a long line with a Ctrl-Z", unchanged + std::string(60, 'a') + "  \x1A" + "\r\n"},
    };
    for (const Case& c : cases) expect_alike_at_every_boundary(tables, c.in, c.what);
    // Three Latin letters of UTF-8 glued to the ASCII letter before them make the file UTF-8; in
    // a long line that letter may end the piece before the one the letter begins.
    for (std::size_t before : {1, 3, 5, 6, 7, 8, 9, 12, 16, 17}) {
        const std::string line = std::string(before, 'D') + "\xC5\xB9_ and a tail long enough to be cut in pieces";
        expect_alike_at_every_boundary(tables, unchanged + crlf({line, line, line}),
                                       "glued two-byte UTF-8 after " + std::to_string(before) + " letters");
    }
}

// Unchanged lines are copied in runs of a few KB: runs that end at a marker, at trailing blanks
// or at a buffer's end, on either side of where a run is cut, through buffers of every kind.
TEST(ScanAgainstReference, LongRunsOfUnchangedLines) {
    const SignatureTables tables = tables_of(kConfig);
    std::string body;
    for (int i = 0; i < 700; ++i) body += crlf({"line " + std::to_string(i) + " of a long body"});
    const std::string file = crlf({"DW;CHAT;s"}) + body + crlf({"*SIG*", "trailing \t"}) + body + body +
                             crlf({"/ES", "between"}) + body + crlf({"DM;x", "*SIG*"}) + body + crlf({"/ES"});
    for (const BufferTuning& t : {BufferTuning{}, BufferTuning{4096, 0}, BufferTuning{4097, 1000},
                                  BufferTuning{10000, 0}, BufferTuning{65536, 4093}, BufferTuning{300, 7}})
        EXPECT_EQ(compare(tables, file, t), "") << "buffer " << t.buffer_size << ", reads of " << t.read_limit;
}

// A long line of more runs of blanks than the reader holds: those beyond are read again from
// the file when text follows them, and dropped when none does.
TEST(ScanAgainstReference, ALongLineOfManyShortRunsOfBlanks) {
    const SignatureTables tables = tables_of(kConfig);
    const std::string file = crlf({"DW;CHAT;s", "a" + repeat(" \t", 5000) + "b" + repeat("\t ", 3000) + "c" +
                                                    repeat(" \t", 5000), "*SIG*", "/ES"});
    for (std::size_t size : {4, 5, 7, 16, 64, 4096})
        for (std::size_t limit : {0, 1, 3})
            EXPECT_EQ(compare(tables, file, {size, limit, kSyncBehind, 8}), "") << "buffer " << size << ", reads of " << limit;
}

TEST(ScanAgainstReference, EmptyMarkerAndAnEndLineForMarker) {
    const std::string file = repeat(crlf({"DW;CHAT;s", "", "  ", "a", "/ES", "", "DM;x", "\t", "/ES"}), 3);
    expect_alike_at_every_boundary(tables_of(kNoMarker), file, "no marker line");
    expect_alike_at_every_boundary(tables_of(kEndMarker), file, "the marker /ES");
}

// The boards that command lines name, judged once per field and kept: more fields than are
// kept, met again in another order, the same board in another letter case, an excluded one,
// and a board field that is the mail's own name.
TEST(ScanAgainstReference, ManyBoardsMetAgain) {
    const SignatureTables tables = tables_of(crlf({
        "HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "general", "SIGN_END",
        "BOARD_01", "01CHAT", "chat", "END", "BOARD_END", "BOARD_02", "01NEWS", "news", "END", "BOARD_END",
        "BOARD_03", "01_MAIL_", "mail board", "END", "BOARD_END", "LINE_01", "NOTICE", "LINE_END", "END",
    }));
    const char* fields[] = {"DW;CHAT;a", "DW;chat;a", "DR;News", "DW;NOTICE;x", "DM;pal;x", "DW;_mail_;x",
                            "DW;B1;x", "DW;B2;x", "DW;B3;x", "DW;B4;x", "DJ;a;b;NEWS", "DW;notice;x", "DW;Chat;a"};
    std::string file;
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(fields); ++i)
            file += crlf({fields[(i * (round + 1) * 5) % std::size(fields)], "body", "*SIG*", "/ES"});
    EXPECT_EQ(compare(tables, file, {}), "");
}

// Files made of every kind of line, with every kind of line end, at random.
std::string random_file(std::mt19937& random) {
    static const char* const lines[] = {
        "DW;CHAT;subject", "dw;chat;x", "DR;CHAT", "DJ;a;b;CHAT", "DM;pal;subject", "dm", "DW;NOTICE;n",
        "DW", "DW;;CHAT", "DX;CHAT", "\x82\xA0;CHAT", "D", "body text", "\x93\xFA\x96\x7B\x8C\xEA", "", " ",
        "\xC2\xB1\xC3\xA1",  // half-width katakana that are valid UTF-8 too
        "x\t ", "*SIG*", "*SIG* \t", "*sig*", " *SIG*", "/ES", "/es", "/Es", " /ES", "/ES \t", "/esx",
        "a longer line of a message body, longer than the smallest buffers are",
    };
    static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r\r\n", " \r\n", "\t\n"};
    std::string file;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < count; ++i) {
        std::string line = lines[random() % std::size(lines)];
        // a CR or a NUL byte inside a line, or a line of UTF-8 text, is refused: rare, so that most
        // files are not
        if (random() % 160 == 0 && !line.empty()) line.insert(random() % line.size(), 1, random() % 2 ? '\0' : '\r');
        if (random() % 300 == 0) line = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語 in UTF-8
        // Shift-JIS words that are valid UTF-8, and what that makes of a file; EUC-JP; ISO-2022-JP
        static const std::string judged[] = {words::kRanran, words::kGakugaku, words::kUtf8Nihon, "x\x80", "x\xC2\xA0",
                                             words::kEuc1, words::kJis1, words::kHalfWidth1};
        if (random() % 30 == 0) line = judged[random() % std::size(judged)];
        file += line;
        file += ends[random() % std::size(ends)];
    }
    switch (random() % 8) {
        case 0: file += "no end"; break;
        case 1: file += "\r\r"; break;
        case 2: file += "\x1A"; break;
        case 3: file += "\x1A\r\n \x1A"; break;
        case 4: file += "\x1A text"; break;
        default: break;
    }
    return file;
}

TEST(ScanAgainstReference, RandomFiles) {
    const SignatureTables all[] = {tables_of(kConfig), tables_of(kNoMarker), tables_of(kEndMarker)};
    std::mt19937 random(20);
    for (int n = 0; n < 1500; ++n) {
        const SignatureTables& tables = all[n % 3];
        const std::string file = random_file(random);
        const BufferTuning tunings[] = {{}, {4 + random() % 60, random() % 8}, {4 + random() % 12, 1 + random() % 3},
                                        {4 + random() % 60, random() % 8, kSyncBehind, 1 + random() % 20}};
        for (const BufferTuning& t : tunings) {
            const std::string diff = compare(tables, file, t);
            ASSERT_EQ(diff, "") << "file " << n << " (" << ::testing::PrintToString(file) << "), buffer "
                                << t.buffer_size << ", reads of " << t.read_limit;
        }
    }
}

}  // namespace
}  // namespace telka
