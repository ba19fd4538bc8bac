// Texts that a Shift-JIS reading would damage, refused wherever they stand: at the very bytes
// the judgement turns on, in a message file (read line by line and in the scanner's fast walk,
// at tiny buffers too) and in TELKA.CFG. They hold what any judgement must keep, not its
// weights: EUC-JP and ISO-2022-JP are refused, and a tie between two readings is no reason to
// take a line for UTF-8.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "text/encoding_guess.h"
#include "system/testing/platform_memory.h"
#include "japanese_texts.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

const std::string kProfile = crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "-- sig --", "SIGN_END", "END"});

// A message file of a few bodies around `line`, which is neither the first line nor the last,
// so that the scanner's walk of whole lines takes it; long enough to be rewritten.
std::string message_around(const std::string& line) {
    std::string after;
    while (after.size() < 300) after += crlf({"DW;CHAT;more", "text", "/ES"});
    return crlf({"DW;CHAT;first", "text", "/ES", "DW;CHAT;second", line, "*SIG*", "/ES"}) + after;
}

struct Outcome {
    int status;
    std::string err;
};

// A run on HOB.TXT, with the buffers a run has and with tiny ones read a few bytes at a time;
// the outcome is to be the same each way, and a refused file is left as it was.
std::vector<Outcome> runs(const std::string& config, const std::string& message) {
    std::vector<Outcome> outcomes;
    for (const BufferTuning& tuning : {BufferTuning{}, BufferTuning{16, 3}, BufferTuning{64, 0}}) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config);
        fs.put("HOB.TXT", message);
        Console console;
        const char* argv[] = {"telka", "-q", "--seed", "1", "HOB.TXT", nullptr};
        const int status = run_guarded(5, argv, {fs, console, tuning});
        if (status != 0) {
            EXPECT_EQ(fs.bytes("HOB.TXT"), message) << "a refused file is changed";
        }
        outcomes.push_back({status, fs.err});
    }
    return outcomes;
}

// Refused as `encoding`, named in the file and line it is told at.
void expect_refused(const std::vector<Outcome>& outcomes, const std::string& file, const std::string& encoding) {
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.status, kExitInput) << o.err;
        EXPECT_EQ(o.err.rfind("telka: " + file + ":", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(encoding), std::string::npos) << o.err;
    }
}

std::string in_signature(const std::string& line) {
    return crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", line, "SIGN_END", "END"});
}

// EUC-JP Japanese always has a byte of 0xE0 or above; here the highest is 0xE0 itself, as the
// first byte of a character, its second, or a byte of a JIS X 0212 character after 0x8F.
TEST(EncodingRefusals, EucJpWhoseHighestByteIsTheThresholdByte) {
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"\xA4\xE0 as the last character (hiragana mu)", "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\xA4\xAA\xA4\xE0"},
        {"0xE0 as a first byte (a kanji of row 64)", "\xA4\xA2\xA4\xA4\xA4\xA6\xE0\xA1"},
        {"0xE0 as a second byte in JIS X 0212", "\xA4\xA2\xA4\xA4\xA4\xA6\x8F\xE0\xA1"},
        {"0xE0 as a third byte in JIS X 0212", "\xA4\xA2\xA4\xA4\xA4\xA6\x8F\xB0\xE0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(runs(kProfile, message_around(c.text)), "HOB.TXT", "EUC-JP");
        expect_refused(runs(in_signature(c.text), message_around("text")), "TELKA.CFG", "EUC-JP");
    }
}

// Each escape of ISO-2022-JP by itself, at the start of a line and inside one, in a message
// file and in TELKA.CFG: no other escape needs to come with it.
TEST(EncodingRefusals, EachIso2022JpEscapeAloneAtAnyPlaceOfALine) {
    for (const char* escape : {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(B", "\x1B(I"}) {
        for (const std::string& line : {std::string(escape) + "abc", "abc" + std::string(escape) + "def",
                                        std::string(40, 'x') + escape}) {
            SCOPED_TRACE(::testing::PrintToString(line));
            expect_refused(runs(kProfile, message_around(line)), "HOB.TXT", "ISO-2022-JP");
            expect_refused(runs(in_signature(line), message_around("text")), "TELKA.CFG", "ISO-2022-JP");
        }
    }
}

// The fast walk finds a line's end 16 bytes at a time and remembers whether any block before
// held a byte of 0x80 or above: the high bytes may lie any distance before the LF.
TEST(EncodingRefusals, HighBytesFarBeforeTheLineEndInTheFastWalk) {
    for (std::size_t ascii : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 64, 200}) {
        SCOPED_TRACE(std::to_string(ascii) + " ASCII bytes before the line end");
        const std::string tail(ascii, 'x');
        for (const Outcome& o : runs(kProfile, message_around(words::kUtf8Prose1 + tail))) {
            EXPECT_EQ(o.status, kExitInput) << o.err;
            EXPECT_NE(o.err.find("HOB.TXT:5: this line is UTF-8 text"), std::string::npos) << o.err;
        }
        expect_refused(runs(kProfile, message_around(words::kEuc1 + tail)), "HOB.TXT", "EUC-JP");
    }
}

// A line that reads as well one way as the other is Shift-JIS: only a UTF-8 reading that does
// better wins, and a line among Shift-JIS ones by a wider margin, with two characters of it.
TEST(EncodingRefusals, ATieBetweenTheTwoReadingsIsShiftJis) {
    struct Case { std::int64_t utf8, sjis; std::uint64_t wide; bool wins, stands_out; };
    const Case cases[] = {
        {0, 0, 2, false, false}, {1, 1, 2, false, false}, {5, 5, 2, false, false}, {-2, -2, 2, false, false},
        {2, 1, 2, true, false},  {6, 5, 2, true, false},  {7, 5, 2, true, true},   {1, 0, 2, true, false},
        {2, 0, 2, true, true},   {4, 5, 2, false, false}, {7, 5, 1, true, false},  {2, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.utf8) + " against " + std::to_string(c.sjis) + ", " + std::to_string(c.wide) +
                     " wide");
        EXPECT_EQ(utf8_reading_wins({c.utf8, c.sjis, c.wide}), c.wins);
        EXPECT_EQ(utf8_line_stands_out({c.utf8, c.sjis, c.wide}), c.stands_out);
    }
}

}  // namespace
}  // namespace telka
