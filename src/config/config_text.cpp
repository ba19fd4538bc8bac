#include "config/config_text.h"

#include <cstdio>
#include <vector>

#include "console/convert_advice.h"
#include "console/fatal.h"
#include "console/i18n.h"

namespace telka {

namespace {

// The code point of the UTF-8 sequence at text[i] (valid UTF-8), and its length.
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& len) {
    auto b = static_cast<unsigned char>(text[i]);
    len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

std::string u_plus(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    return hex;
}

// Every byte of 0x80 or above.
const std::string kHighBytes = [] {
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) all += static_cast<char>(b);
    return all;
}();

[[noreturn]] void refuse(std::string diagnostic) {
    throw Fatal::bad_input(program_message(diagnostic));
}

}  // namespace

std::string_view read_kept_line(LineReader& in, std::string& kept, bool& cut) {
    in.hand_out_long_lines(kLongestConfigLine);
    cut = false;
    std::string_view piece = in.read_text();
    // a line that the buffer held whole is cut as one that came in pieces
    if (!in.line_goes_on() && text_rtrim_view(piece).size() <= kLongestConfigLine) return piece;
    cut = true;
    const std::string_view start = piece.substr(0, kLongestConfigLine);
    // the last end of a Shift-JIS character at most that far, and better one where no UTF-8
    // sequence goes on (a few bytes back in UTF-8 text)
    std::size_t end = 0;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < start.size();) {
        i += is_sjis_lead(static_cast<unsigned char>(start[i])) ? 2 : 1;
        if (i <= start.size()) end = i;
        if (i + 8 >= start.size() && i <= start.size()) ends.push_back(i);
    }
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        if ((static_cast<unsigned char>(piece[*it]) & 0xC0) != 0x80) {
            end = *it;
            break;
        }
    }
    kept.assign(piece.substr(0, end));
    while (in.line_goes_on()) in.read_text();  // the rest of the line is of no use
    return kept;
}

Fatal config_text_problem(const std::string& path, const TextProblem& problem) {
    switch (problem.kind) {
    case TextProblem::Kind::utf16_mark:
    case TextProblem::Kind::utf16le:
    case TextProblem::Kind::utf16be: {
        const ForeignText text = problem.kind == TextProblem::Kind::utf16_mark ? ForeignText::utf16_marked
                                 : problem.kind == TextProblem::Kind::utf16le  ? ForeignText::utf16le
                                                                                : ForeignText::utf16be;
        return Fatal::bad_input(program_message(
            format(_("%s: the file is UTF-16 text (a \"Unicode\" text), and telka reads TELKA.CFG in Shift-JIS or "
                     "UTF-8; %s\n"),
                   {path, convert_advice(text)})));
    }
    // its reader refuses NUL bytes only; each kind is worded for what it is all the same
    case TextProblem::Kind::nul_byte:
    case TextProblem::Kind::text_after_ctrl_z:
    case TextProblem::Kind::utf8_mark:
    case TextProblem::Kind::lone_cr:
    case TextProblem::Kind::utf8:
    case TextProblem::Kind::euc_jp:
    case TextProblem::Kind::not_sjis:
    case TextProblem::Kind::iso2022_jp:
        break;
    }
    return Fatal::bad_input(program_message(text_problem_text(path, problem)));
}

void ConfigEncodingJudgement::add(std::string_view line, const std::string& path) {
    ++lines_;
    if (lines_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
        bom_ = true;
        line.remove_prefix(3);
    }
    if (!judge_encoding_ && !bom_) return;
    if (!bom_ && find_iso2022_escape(line) < line.size())
        refuse(text_problem_text(path, {TextProblem::Kind::iso2022_jp, lines_}));
    if (const std::size_t at = line.find_first_of(kHighBytes); at != std::string_view::npos && !bom_)
        judge_.high_line(line, at, lines_);
    const Utf8Kind kind = utf8_kind(line);
    const bool beyond_ascii = kind == Utf8Kind::two_byte || kind == Utf8Kind::wide;
    if (kind == Utf8Kind::invalid && !other_line_) other_line_ = lines_;
    if (beyond_ascii) {
        utf8_text_ = true;
        not_cp932_ = not_cp932_ || !cp932_valid(line);
    }
    // should the file be UTF-8, the first line that has no Shift-JIS form ends the run
    if (beyond_ascii && !other_line_ && !bad_line_ && !encoding_.utf8_to_sjis(line, scratch_)) {
        bad_line_ = lines_;
        bad_text_.assign(line);
    }
}

bool ConfigEncodingJudgement::decide(const std::string& path) {
    std::size_t text_line = bom_ ? 1 : 0;
    if (!bom_) {
        // the encodings that a message file is refused in, but UTF-8, which is read
        const std::optional<TextProblem> refusal = encoding_refusal(judge_);
        if (refusal && refusal->kind != TextProblem::Kind::utf8) refuse(text_problem_text(path, *refusal));
        if (refusal)  // a line that is plainly UTF-8 among Shift-JIS ones is a second encoding
            text_line = other_line_ ? judge_.first_plausible_utf8_line() : judge_.first_utf8_line();
        else if (other_line_)
            text_line = judge_.first_plausible_utf8_line();
    }
    if (!text_line) return false;
    if (other_line_)
        refuse(format(bom_ && text_line == 1
                          ? _("%s:%s: the file begins with a UTF-8 byte-order mark, but line %s is not UTF-8 (it may "
                              "be Shift-JIS): the file holds two encodings, and telka reads one; save it all as "
                              "Shift-JIS, or all as UTF-8\n")
                          : _("%s:%s: this line is UTF-8 text, but line %s is not UTF-8 (it may be Shift-JIS): the "
                              "file holds two encodings, and telka reads one; save it all as Shift-JIS, or all as "
                              "UTF-8\n"),
                      {path, std::to_string(text_line), std::to_string(other_line_)}));
    if (!bad_line_) return true;
    std::string_view line = bad_text_;
    char32_t bad = 0xFFFD;  // never left so: the line as a whole did not convert
    for (std::size_t at = 0, len = 0; at < line.size(); at += len) {
        char32_t c = code_point_at(line, at, len);
        if (!encoding_.utf8_to_sjis(line.substr(at, len), scratch_)) {
            bad = c;
            break;
        }
    }
    refuse(format(_("%s:%s: %s has no Shift-JIS form: TELKA.CFG is UTF-8 text, which telka reads as the "
                    "Shift-JIS (CP932) of the message files, and that cannot hold this character\n"),
                  {path, std::to_string(bad_line_), u_plus(bad)}));
}

}  // namespace telka
