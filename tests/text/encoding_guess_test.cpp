// The encoding's judgement of a line given in pieces (a line too long to hold): at every
// boundary, and in pieces of a few bytes, it is the judgement of the line given whole, and the
// trailing blanks that a long line's pieces leave out change nothing.
#include "text/encoding_guess.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "japanese_texts.h"
#include "system/system_encoding.h"
#include "text/encoding.h"

namespace telka {
namespace {

// Everything the judge tells, and its tallies.
std::string told(const EncodingJudge& j) {
    const TwoReadings& r = j.readings();
    const EucTally& e = j.euc();
    return "verdict " + std::to_string(static_cast<int>(j.verdict())) + ", readings " + std::to_string(r.utf8) + "/" +
           std::to_string(r.sjis) + "/" + std::to_string(r.wide) + ", euc " + std::to_string(e.possible) + "/" +
           std::to_string(e.kana) + "/" + std::to_string(e.euc) + "/" + std::to_string(e.sjis) + "/" +
           std::to_string(e.short_runs) + "/" + std::to_string(e.sjis_invalid) + ", lines " +
           std::to_string(j.first_high_line()) + "/" + std::to_string(j.first_utf8_line()) + "/" +
           std::to_string(j.doubtful_two_byte_line()) + "/" + std::to_string(j.doubtful_single_byte_line()) + "/" +
           std::to_string(j.first_plausible_utf8_line()) + ", utf8 " + std::to_string(j.surely_utf8()) + ", close " +
           std::to_string(j.close_call()) + ", wants " + std::to_string(j.wants("\xE3\x81\x82", 0)) +
           std::to_string(j.wants("\x82\xA0", 0));
}

TEST(EncodingJudge, ALineInPiecesIsJudgedAsTheWholeLine) {
    using namespace words;
    const std::string kana_run(70, '\xB1');  // more half-width katakana than EUC-JP's walk holds at once
    std::string euc_kana_run;
    for (int i = 0; i < 70; ++i) euc_kana_run += "\x8E\xB1";
    const std::vector<std::string> lines = {
        kUtf8Prose1, kUtf8Prose2 + " " + kUtf8Nihon + "ABC", kUtf8Coffee, kUtf8Saburo + "x", kUtf8Marie + kUtf8Osawa,
        kUtf8Hitogomi,
        kProse1, kProse2 + " and " + kProse1, kGenwaku, kYudejiru, kGakugaku, kRanran, kFushi, kKeibou,
        kEuc1, kEuc2 + " " + kEuc1, kHalfWidth1, kHalfWidth2, kHalfWidthKanji, kana_run, euc_kana_run,
        "\xB1\xA4\xB2\xA4\xB3\xA1\xB4 \xDE\xB1",               // punctuation on every other byte, a lone voicing mark
        "Gr\xC3\xBC\xC3\x9F" "e, na\xC3\xAF" "ve \xC3\xA9t\xC3\xA9",  // Latin letters inside words
        "\xC2\xA9 2024, 25\xC2\xB0" "C, \xC2\xB1x",             // signs of Latin-1
        "\xC2\xA9 x", "\xC2\xA9  2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // Cyrillic
        "caf\xE9 na\xEFve", "\xF0\x40\xF9\xFC user-defined",       // Latin-1; CP932's user-defined characters
        "\x8F\xB0\xA1 JIS X 0212", "\x8E\xB1\x8E", "\xA4\xA2\xA4", "\x82", "\x93\xFA\x96", "\xE3\x81",
        kUtf8Prose1 + kProse1, kProse1 + kUtf8Prose1, kEuc1 + kHalfWidth1 + kUtf8Nihon,  // readings mixed
        "\xF0\x9F\x98\x80 \xE2\x80\xAE\xC2\x9B",                    // beyond the first plane, controls
        "\xED\xA0\x80 \xE0\x80\xAF \xF4\x90\x80\x80",               // a surrogate, overlong, beyond U+10FFFF
    };
    const std::unique_ptr<Encoding> encoding = system_encoding();
    // the line alone, after a letter, and after a Shift-JIS line, which settles what it can
    const std::string befores[] = {"", "DW;CHAT;x", "a "};
    for (const std::string& line : lines) {
        for (bool after_sjis : {false, true}) {
            for (const std::string& before : befores) {
                const std::string whole = before + line;
                SCOPED_TRACE(::testing::PrintToString(whole) + (after_sjis ? " after Shift-JIS" : ""));
                auto judge = [&](std::size_t piece, std::size_t split) {
                    EncodingJudge j(*encoding);
                    if (after_sjis) j.high_line(kProse1, 0, 1);
                    const std::size_t at = before.size();
                    if (piece == 0) {
                        j.high_line(whole, at, 2);
                        return told(j);
                    }
                    j.begin_line(at > 0 ? whole[at - 1] : '\0');
                    const std::string_view rest = std::string_view(whole).substr(at);
                    if (split) {
                        j.add_piece(rest.substr(0, split));
                        j.add_piece(rest.substr(split));
                    } else {
                        for (std::size_t i = 0; i < rest.size(); i += piece) j.add_piece(rest.substr(i, piece));
                    }
                    j.end_line(2);
                    return told(j);
                };
                const std::string expected = judge(0, 0);
                // a long line comes without its trailing blanks, which tell nothing
                {
                    EncodingJudge j(*encoding);
                    if (after_sjis) j.high_line(kProse1, 0, 1);
                    j.high_line(whole + " \t  ", before.size(), 2);
                    EXPECT_EQ(told(j), expected) << "with trailing blanks";
                }
                for (std::size_t split = 1; split < line.size(); ++split) EXPECT_EQ(judge(1, split), expected) << split;
                for (std::size_t piece : {1, 2, 3, 5}) EXPECT_EQ(judge(piece, 0), expected) << "pieces of " << piece;
            }
        }
    }
}

// A line given whole is walked only for what its tallies ask, one in pieces by every walk: the
// two agree on files of lines made at random of the pieces of every encoding, line after line.
TEST(EncodingJudge, RandomLinesInPiecesAreJudgedAsWhole) {
    using namespace words;
    const std::vector<std::string> parts = {
        "a", "Z", "1", " ", "[", "@", "\xC3\xBC", "\xC2\xA9", "\xD0\x9F", "\xE3\x81\x82", "\xE6\x97\xA5",
        "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", "\x82\xA0", "\x93\xFA", "\x81\x42", "\x88\x9F", "\xB1", "\xDE",
        "\xA1", "\xA4", "\xA4\xA2", "\xBA\xA3", "\x8E\xB1", "\x8F\xB0\xA1", "\xF0\x40", "\xF9\xFC", "\xE9", "\x80", "\xFF",
        kHalfWidth1, kEuc1, kUtf8Nihon, kProse1, kEucAisatsu, kEucEtsujiro,
    };
    const std::unique_ptr<Encoding> encoding = system_encoding();
    std::mt19937 random(38);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int file = 0; file < 400; ++file) {
        EncodingJudge whole(*encoding), pieced(*encoding);
        const std::size_t lines = 1 + pick(4);
        for (std::uint64_t line_no = 1; line_no <= lines; ++line_no) {
            std::string line;
            for (std::size_t n = 1 + pick(12); n > 0; --n) line += parts[pick(parts.size())];
            std::size_t at = 0;
            while (at < line.size() && static_cast<unsigned char>(line[at]) < 0x80) ++at;
            if (at == line.size()) continue;
            SCOPED_TRACE(::testing::PrintToString(line));
            whole.high_line(line, at, line_no);
            pieced.begin_line(at > 0 ? line[at - 1] : '\0');
            for (std::size_t i = at; i < line.size();) {
                const std::size_t piece = 1 + pick(6);
                pieced.add_piece(std::string_view(line).substr(i, piece));
                i += piece;
            }
            pieced.end_line(line_no);
            ASSERT_EQ(told(pieced), told(whole)) << "line " << line_no;
        }
    }
}

}  // namespace
}  // namespace telka
