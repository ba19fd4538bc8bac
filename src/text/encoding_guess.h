// What the bytes of a Japanese text say about its encoding: Shift-JIS (CP932), or UTF-8, EUC-JP
// or ISO-2022-JP text that a Shift-JIS reading would damage. A short Shift-JIS word is often
// valid UTF-8 by accident, so no single line decides: each line with a byte of 0x80 or above
// adds to a tally, and the file is judged by the whole of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace telka {

class Encoding;

// Whether the text is valid CP932: its double-byte characters are codes the code page assigns.
bool cp932_valid(std::string_view text);

// Whether the text begins with an ISO-2022-JP escape sequence (ESC $ B, ESC $ @, ESC ( J,
// ESC ( B, ESC ( I); it needs three bytes.
bool iso2022_escape(std::string_view text);
// The offset of the first such sequence in the text, or its size.
std::size_t find_iso2022_escape(std::string_view text);

// How Japanese the two readings of lines that are UTF-8 text and valid CP932 as well look:
// kana and CJK punctuation count most, kanji of JIS level 1 less, and a character of three
// bytes or more that no ASCII byte follows (the second byte of a Shift-JIS character) is UTF-8's
// form. In the Shift-JIS reading kanji of level 2, which Japanese text seldom uses, count
// against, and so do half-width katakana alone between double-byte characters; symbols and
// rare kana (≧, ヮ) count for nothing. A character that Shift-JIS cannot hold counts most
// against the UTF-8 reading, and so do ASCII letters glued to one of its characters.
struct TwoReadings {
    std::int64_t utf8 = 0;
    std::int64_t sjis = 0;
    std::uint64_t wide = 0;  // characters of three bytes or more
};
void add_readings(std::string_view line, Encoding& encoding, TwoReadings& r);
// Japanese text in UTF-8 reads as kana and common kanji, and as level-2 kanji and half-width
// katakana in Shift-JIS; a Shift-JIS word that happens to be valid UTF-8 reads as Greek, Arabic
// or Chinese-only ideographs and ASCII. A tie is Shift-JIS.
inline bool utf8_reading_wins(const TwoReadings& r) { return r.utf8 > r.sjis && r.utf8 > 0; }
// One line among Shift-JIS ones is taken for UTF-8 only by a wider margin, and only with two
// characters of it: a two-kanji word can win by one, and one kanji followed by half-width
// katakana (譬ｴ) is a valid UTF-8 character.
inline bool utf8_line_stands_out(const TwoReadings& r) { return r.utf8 >= r.sjis + 2 && r.wide >= 2; }

// The same for EUC-JP, over every line with a high byte, as long as each is valid EUC-JP: in it
// every 0x8E is followed by a byte 0xA1..0xDF (a half-width katakana) and every other character
// is of two bytes 0xA1..0xFE. Shift-JIS kana, punctuation and common kanji begin with a byte
// 0x81..0x9F, which rules it out; what is left to weigh is kana and kanji in the EUC-JP reading
// against the Shift-JIS one, where EUC-JP's kana read as half-width katakana broken by
// punctuation (｡ ､ ･) on every other byte, its half-width katakana as kanji of first byte 0x8E,
// and its other characters as half-width katakana that no word is made of, or rare kanji.
struct EucTally {
    bool possible = true;
    // EUC-JP kana, and half-width katakana three or more together: only Japanese has them, not
    // GB2312 nor EUC-KR
    std::uint64_t kana = 0;
    std::int64_t euc = 0;
    std::int64_t sjis = 0;
    std::uint64_t short_runs = 0;  // of two bytes, between ASCII bytes
    bool sjis_invalid = false;  // the Shift-JIS reading has a pair that CP932 does not assign, or a user-defined one
};
void add_euc(std::string_view line, EucTally& t);
// Valid EUC-JP throughout that is no CP932 is not Shift-JIS. Without kana (two of them: a
// Shift-JIS ､ or ･ reads as the first byte of one) the EUC-JP reading wins only by a margin:
// kanji of bytes 0xA1..0xDF alone read as half-width katakana that may be a word of them.
inline bool euc_reading_wins(const EucTally& t) {
    // short runs of even length tell only when there are a few of them
    const std::int64_t euc = t.euc + (t.short_runs >= 3 ? static_cast<std::int64_t>(t.short_runs) : 0);
    return t.possible && (t.sjis_invalid || ((euc > 0 || t.kana >= 2) && euc > t.sjis + (t.kana >= 2 ? 0 : 3)));
}

struct LineEvidence;

// The tally of a whole file, line by line.
class EncodingJudge {
public:
    // other: not Shift-JIS, in two bytes 0xA1..0xFE to a character without kana, as EUC-JP kanji
    // and Chinese (GB2312, GB18030) or Korean (EUC-KR) text are: no conversion is certain.
    enum class Verdict { sjis, utf8, euc, other };

    explicit EncodingJudge(Encoding& encoding);
    ~EncodingJudge();
    EncodingJudge(EncodingJudge&&) noexcept;

    // A line with a byte of 0x80 or above, the first of them at `at`; `line_no` from 1.
    void high_line(std::string_view line, std::size_t at, std::uint64_t line_no);
    // The same for a line given in pieces, judged as if it came whole: begin_line with the byte
    // before its first of 0x80 or above ('\0': none), add_piece with its bytes from that one on,
    // in pieces of any size, end_line. Only what its readings need across a piece's end is kept.
    void begin_line(char before);
    void add_piece(std::string_view piece);
    void end_line(std::uint64_t line_no);
    // Whether such a line can change the tally. Once a line that is no UTF-8 and is Shift-JIS
    // (one that begins with a double-byte character, or half-width katakana) has been seen and
    // EUC-JP is ruled out, a line whose first high byte begins no UTF-8 sequence (every
    // Shift-JIS kana, punctuation mark and common kanji) cannot: the most lines cost no more.
    bool wants(std::string_view line, std::size_t at) const {
        if (!settled_) return true;
        const auto b = static_cast<unsigned char>(line[at]);
        return b >= 0xC2 && b <= 0xF4 && at + 1 < line.size() && (static_cast<unsigned char>(line[at + 1]) & 0xC0) == 0x80;
    }
    // A line of UTF-8 text and a line of UTF-8 that is not CP932, and no EUC-JP: no later line
    // can make it Shift-JIS.
    bool surely_utf8() const { return first_utf8_ && first_not_cp932_ && !euc_.possible; }
    // What the lines so far make the file. EUC-JP as EucTally says, unless the file is all UTF-8
    // and UTF-8 by the rules that follow. UTF-8 when it has a line of UTF-8 text and a line of
    // UTF-8 that is not CP932, or when every line is valid UTF-8 and the UTF-8 reading of its lines
    // of UTF-8 text wins. Else Shift-JIS.
    Verdict verdict() const;
    // The first line that is UTF-8 text (valid UTF-8 with a sequence of three bytes or more), or
    // where there is none, the first of two-byte sequences that makes the file UTF-8.
    std::uint64_t first_utf8_line() const {
        return first_utf8_ ? first_utf8_ : first_not_cp932_ ? first_not_cp932_ : first_two_byte_kind1_;
    }
    // In a file read as Shift-JIS that has no Shift-JIS double-byte character: the first line that
    // is valid UTF-8 of two-byte sequences only, as Latin text (é, ü, ©, °, Cyrillic, Greek beside
    // ASCII letters, or a sign of Latin-1), which Shift-JIS reads as half-width katakana glued to
    // Latin letters; and the first that is no CP932 at all (Latin-1, CP1252). 0: none, or the file
    // has Shift-JIS characters.
    std::uint64_t doubtful_two_byte_line() const { return sjis_double_ ? 0 : first_two_byte_; }
    std::uint64_t doubtful_single_byte_line() const { return sjis_double_ ? 0 : first_not_sjis_; }
    // The first line with a byte of 0x80 or above.
    std::uint64_t first_high_line() const { return first_high_; }
    // Whether some line is UTF-8 text whose UTF-8 reading is the plausible one, or that is not
    // CP932 at all: in a file whose other lines are Shift-JIS, that is a second encoding.
    std::uint64_t first_plausible_utf8_line() const { return first_plausible_utf8_; }
    // Whether the two readings of the lines that are UTF-8 text and CP932 as well are near
    // enough that the judgement between them is a guess: a few words, not a page of text.
    bool close_call() const {
        const std::int64_t d = readings_.utf8 - readings_.sjis;
        return d <= kCloseCall && d >= -kCloseCall;
    }
    static constexpr std::int64_t kCloseCall = 8;
    // The tallies so far.
    const TwoReadings& readings() const { return readings_; }
    const EucTally& euc() const { return euc_; }

private:
    Encoding* encoding_;
    std::uint64_t first_high_ = 0;
    std::uint64_t first_utf8_ = 0;
    std::uint64_t first_not_cp932_ = 0;
    std::uint64_t first_not_utf8_ = 0;
    std::uint64_t first_two_byte_ = 0;  // of them, one of Latin text: letters inside words, or signs
    std::uint64_t first_two_byte_kind1_ = 0;  // valid UTF-8 of two-byte characters alone
    std::uint64_t first_not_sjis_ = 0;  // a line that is neither UTF-8 nor CP932
    bool sjis_double_ = false;          // a line that is no UTF-8 begins with a Shift-JIS character
    bool sjis_line_ = false;            // a line that is no UTF-8 is CP932 (half-width katakana)
    std::uint64_t glued_letters_ = 0;   // two-byte letters of UTF-8 next to ASCII letters
    bool settled_ = false;
    std::uint64_t first_plausible_utf8_ = 0;
    TwoReadings readings_;
    EucTally euc_;
    std::unique_ptr<LineEvidence> line_;  // of the line given in pieces
    std::unique_ptr<signed char[]> weights_;  // of UTF-8 characters, made when the first is weighed

    // The tallies of a line, from what it tells as it is asked (the line is given whole, or its
    // walks have taken all of its pieces).
    template <class Line>
    void tally(const Line& line, std::uint64_t line_no);
};

}  // namespace telka
