// TELKA.CFG's text as the reader takes it: Shift-JIS, or UTF-8 read as the Shift-JIS it stands
// for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "files/buffer_tuning.h"
#include "text/encoding.h"
#include "text/encoding_guess.h"
#include "files/line_reader.h"
#include "files/text_refusals.h"
#include "text/sjis.h"

namespace telka {

// The longest start of a line of TELKA.CFG that is kept: longer than any signature line, board
// name or marker is, and than a message line that may be compared with one. The rest of a longer
// line is read past a piece at a time, so that memory stays of this order whatever its length.
inline constexpr std::size_t kLongestConfigLine = kLongestLine;

// The next line of `in`, or its first kLongestConfigLine bytes at most (cut where a character
// of Shift-JIS, and of UTF-8 when the text is so, ends) in `kept`; `cut` tells which. A line cut
// so has lost its trailing blanks too, which are removed before any line is looked at.
std::string_view read_kept_line(LineReader& in, std::string& kept, bool& cut);

// A TELKA.CFG saved in UTF-8 (what editors on Linux save) is read as the Shift-JIS it stands
// for, so that its signatures, board names and exclusions meet the Shift-JIS message files as
// if it had been saved so. A UTF-8 byte-order mark says so; otherwise it is UTF-8 when every
// line is valid UTF-8 and the whole is judged UTF-8 as a message file is (a short Shift-JIS
// word is often valid UTF-8 by accident). Then every line is converted, or the run ends.
// EUC-JP and ISO-2022-JP end the run too. The lines are judged in a first pass over the file,
// one at a time: memory stays that of a line, whatever the file's size.
class ConfigEncodingJudgement {
public:
    explicit ConfigEncodingJudgement(Encoding& encoding) : encoding_(encoding), judge_(encoding) {}

    void add(std::string_view line, const std::string& path);

    std::size_t lines() const { return lines_; }
    // The file is Shift-JIS whatever it looks like, unless it begins with a UTF-8 byte-order mark.
    void take_as_shift_jis() { judge_encoding_ = false; }

    // True when the file is UTF-8; a file in two encodings, in EUC-JP, or one whose UTF-8 text
    // Shift-JIS cannot hold, ends the run.
    bool decide(const std::string& path);
    // After decide(): whether the file reads as well either way, valid UTF-8 that Shift-JIS holds
    // and valid CP932 throughout, without a byte-order mark, and its readings near each other:
    // which of the two it is, is a guess.
    bool either_way() const {
        return judge_encoding_ && !bom_ && utf8_text_ && !not_cp932_ && !other_line_ && !bad_line_ && judge_.close_call();
    }

private:
    Encoding& encoding_;
    EncodingJudge judge_;
    bool bom_ = false;
    bool judge_encoding_ = true;
    bool utf8_text_ = false;  // a line beyond ASCII
    bool not_cp932_ = false;  // a line that is no CP932
    std::size_t lines_ = 0;
    std::size_t other_line_ = 0, bad_line_ = 0;  // the first of each, from 1; 0: none
    std::string bad_text_;
    std::string scratch_;
};

// The lines of TELKA.CFG, read as the profile is searched for, and converted from UTF-8 where
// the first pass judged the file so. Past the last line a read gives the empty text, as the
// channel did.
class ConfigLines {
public:
    ConfigLines(LineReader in, bool utf8, Encoding& encoding) : in_(std::move(in)), utf8_(utf8), encoding_(encoding) {}
    // The lines from `offset` bytes into the file, a place that offset() gave before.
    ConfigLines(LineReader in, bool utf8, Encoding& encoding, std::uint64_t offset)
        : ConfigLines(std::move(in), utf8, encoding) {
        in_.start_at(offset);
        first_ = offset == 0;
    }
    std::string_view read_text() {
        cut_ = false;
        if (ended_) return {};
        std::string_view line = read_kept_line(in_, kept_, cut_);
        ended_ = in_.eof();
        if (!utf8_) return line;
        if (first_ && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        first_ = false;
        if (utf8_kind(line) == Utf8Kind::ascii) return line;  // ASCII is the same in both
        if (!encoding_.utf8_to_sjis(line, converted_)) converted_.assign(line);  // judged convertible: never
        return converted_;
    }
    bool eof() const { return ended_; }
    // The line read last was longer than kLongestConfigLine, and only its start is read.
    bool cut() const { return cut_; }
    // Where the next line begins in the file.
    std::uint64_t offset() const { return in_.offset(); }
    void close() { in_.close(); }

private:
    LineReader in_;
    std::string kept_;
    bool cut_ = false;
    bool utf8_;
    Encoding& encoding_;
    bool ended_ = false;
    bool first_ = true;
    std::string converted_;
};

// The ending of a run for a text problem of TELKA.CFG, of which only NUL bytes are refused by
// its reader: its other refusals are judged by ConfigEncodingJudgement.
Fatal config_text_problem(const std::string& path, const TextProblem& problem);

}  // namespace telka
