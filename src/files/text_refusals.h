// The texts that a reader refuses rather than hand out as Shift-JIS lines: NUL bytes (and the
// UTF-16 they tell of), byte-order marks, lines ended by CR alone, other encodings, the escapes
// of ISO-2022-JP, and text after a Ctrl-Z. What each is, how it is found in the bytes a reader
// holds, and what the user is told of it; the reader calls these where it meets the bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/fatal.h"
#include "text/encoding_guess.h"

namespace telka {

// A text that the reader was asked to refuse, as data: its caller words it.
struct TextProblem {
    enum class Kind {
        text_after_ctrl_z,  // `bytes` follow the Ctrl-Z, and some of them are text
        utf16_mark,         // the file begins with a UTF-16 byte-order mark
        utf8_mark,          // the file begins with a UTF-8 byte-order mark
        lone_cr,            // a line ends with CR alone
        nul_byte,
        utf16le,            // NUL bytes as UTF-16 text without its mark has them, low byte first
        utf16be,            // the same, high byte first
        utf8,               // the text is UTF-8
        euc_jp,             // the text is EUC-JP
        not_sjis,           // the text is no Shift-JIS, and which encoding it is not certain
        iso2022_jp,         // the line holds an escape sequence of ISO-2022-JP
    };
    Kind kind;
    std::uint64_t line = 0;   // from 1
    std::uint64_t bytes = 0;  // text_after_ctrl_z only
};
// The ending of a run for a text problem of the file that messages call `name`.
using WordTextProblem = Fatal (*)(const std::string& name, const TextProblem& problem);

// What a reader can be asked to refuse, one or more of them joined with |.
enum class Refusal : unsigned {
    // A Ctrl-Z that text follows, where it would cut the text short; blanks, control codes and
    // more Ctrl-Zs after it are the padding of old editors, and end the text quietly.
    text_after_ctrl_z = 1,
    // A CR followed by anything but a CR or an LF (a line ended by CR alone), where it was
    // dropped. CR LF, LF, CRs before an LF and CRs before the end of the text are read as before.
    lone_cr = 2,
    // A NUL byte before the end of the text (nul_byte, or utf16le or utf16be where the bytes
    // around it are UTF-16 text): no Shift-JIS text holds one, and a file of zeros, a UTF-16 text
    // or a binary would otherwise be rewritten to almost nothing.
    nul_bytes = 4,
    // A byte-order mark, a line with an ISO-2022-JP escape, and a text that is UTF-8 or EUC-JP
    // as a whole (see EncodingJudge).
    other_encodings = 8,
};
constexpr Refusal operator|(Refusal a, Refusal b) {
    return static_cast<Refusal>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// What a reader was asked to refuse, and how the refusals are worded.
class TextRefusals {
public:
    void arm(Refusal what, WordTextProblem word) {
        for (std::size_t i = 0; i < armed_.size(); ++i)
            if ((static_cast<unsigned>(what) >> i) & 1) armed_[i] = true;
        word_ = word;
    }
    // `what` is one refusal.
    bool armed(Refusal what) const { return armed_[flag(what)]; }
    // Lone CRs are only counted, not refused.
    void count_lone_crs() {
        armed_[flag(Refusal::lone_cr)] = true;
        only_count_lone_crs_ = true;
    }
    bool only_counts_lone_crs() const { return only_count_lone_crs_; }
    // The text is Shift-JIS whatever it looks like: of the other encodings, only a byte-order
    // mark is refused.
    void take_as_shift_jis() { judge_encoding_ = false; }
    // Whether the encoding of the text as a whole is judged, and ISO-2022-JP looked for.
    bool judges_encoding() const { return armed(Refusal::other_encodings) && judge_encoding_; }

    [[noreturn]] void refuse(const std::string& name, const TextProblem& problem) const { throw word_(name, problem); }

private:
    // A flag for each refusal, not a mask: the reader's per-line checks test one as a bool, and
    // the scan's fast walk was measured slower with a mask.
    static constexpr std::size_t flag(Refusal one) { return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(one))); }
    std::array<bool, 4> armed_{};  // at flag(refusal)
    bool only_count_lone_crs_ = false;
    bool judge_encoding_ = true;
    WordTextProblem word_ = nullptr;  // words every refusal: the one given last
};

// The byte-order mark that a file's first bytes begin with, refused as utf16_mark or
// utf8_mark: UTF-16 would lose its NUL bytes to the trim, and a UTF-8 mark would hide the first
// command.
std::optional<TextProblem::Kind> byte_order_mark(std::string_view first_bytes);

// What the first NUL byte `at` of buf[0..n) tells of the text, where buf begins at the file's
// offset `offset`: utf16_mark, utf16le or utf16be when the bytes around it are UTF-16 text,
// else nul_byte.
TextProblem::Kind nul_byte_kind(const char* buf, std::size_t n, const char* at, std::uint64_t offset);

// Whether p[0..n), after a Ctrl-Z, holds text: a byte above 0x20, which padding has not.
bool text_after_ctrl_z(const char* p, std::size_t n);

// The lone CRs of p[0..n), a piece of one line: each CR must be followed by another CR or by
// the LF that ends the line (lf_follows), or stand at the end of the text. One at the piece's
// end is judged by the next piece's first byte, through `cr_pending`.
std::size_t lone_crs_in(const char* p, std::size_t n, bool lf_follows, bool& cr_pending);

// The escape sequences of ISO-2022-JP in a text read buffer by buffer: the last bytes of each
// are kept for a sequence that the next one completes.
class EscapeWatch {
public:
    // Whether `text`, the next buffer, holds or completes one (no ESC before `first_esc`); then
    // `lfs` is the number of LFs of the text before it.
    bool find(std::string_view text, std::size_t first_esc, std::uint64_t& lfs);

private:
    std::string tail_;  // the last two bytes before the buffer
};

// The judgement of a whole text as a refusal: utf8, euc_jp or not_sjis at the line that tells
// so; line 0 for Shift-JIS.
std::optional<TextProblem> encoding_refusal(const EncodingJudge& judge);

// What the user is told of a text problem of the file `name`: the words that a message file
// and TELKA.CFG share (TELKA.CFG words UTF-16 its own way, as it may also be UTF-8).
std::string text_problem_text(const std::string& name, const TextProblem& problem);

}  // namespace telka
