#include "files/text_refusals.h"

#include <algorithm>
#include <cstring>

#include "console/convert_advice.h"
#include "console/i18n.h"

namespace telka {

std::optional<TextProblem::Kind> byte_order_mark(std::string_view first_bytes) {
    if (first_bytes.starts_with("\xFF\xFE") || first_bytes.starts_with("\xFE\xFF")) return TextProblem::Kind::utf16_mark;
    if (first_bytes.starts_with("\xEF\xBB\xBF")) return TextProblem::Kind::utf8_mark;
    return std::nullopt;
}

// Whether the bytes around the first NUL byte of a buffer (its n bytes begin at the file's offset
// `offset`) are UTF-16 text: its byte-order mark, or code units none of which is 0000, two NUL
// bytes at least, and a line end among the units. The NUL bytes of UTF-16 are mostly the high
// bytes of ASCII, which tells which byte comes first; kana and kanji such as U+3000 and U+4E00
// put some on the other side. A file of zeros, a binary, or a Shift-JIS text with a stray NUL
// byte is not UTF-16.
TextProblem::Kind nul_byte_kind(const char* buf, std::size_t n, const char* at, std::uint64_t offset) {
    if (offset == 0 && n >= 2 && ((buf[0] == '\xFF' && buf[1] == '\xFE') || (buf[0] == '\xFE' && buf[1] == '\xFF')))
        return TextProblem::Kind::utf16_mark;
    constexpr std::size_t kLook = 4096;
    std::size_t from = static_cast<std::size_t>(at - buf) > kLook ? static_cast<std::size_t>(at - buf) - kLook : 0;
    from += (offset + from) % 2;  // from the first byte of a code unit
    const std::size_t to = std::min(n, static_cast<std::size_t>(at - buf) + kLook);
    std::size_t nuls[2] = {0, 0};  // first and second bytes of the units
    bool lf_low_first = false, lf_high_first = false;
    for (std::size_t i = from; i + 1 < to; i += 2) {
        const char a = buf[i], b = buf[i + 1];
        if (a == '\0' && b == '\0') return TextProblem::Kind::nul_byte;
        nuls[0] += a == '\0';
        nuls[1] += b == '\0';
        lf_low_first |= a == '\n' && b == '\0';
        lf_high_first |= a == '\0' && b == '\n';
    }
    if (nuls[0] + nuls[1] < 2) return TextProblem::Kind::nul_byte;
    if (nuls[1] >= nuls[0] && lf_low_first) return TextProblem::Kind::utf16le;
    if (nuls[0] >= nuls[1] && lf_high_first) return TextProblem::Kind::utf16be;
    return TextProblem::Kind::nul_byte;
}

bool text_after_ctrl_z(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) > 0x20) return true;
    return false;
}

std::size_t lone_crs_in(const char* p, std::size_t n, bool lf_follows, bool& cr_pending) {
    if (n == 0) return 0;  // the LF or the end: what the pending CR may be followed by
    std::size_t lone = cr_pending && p[0] != '\r';
    const char* end = p + n;
    for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', n)); cr;
         cr = static_cast<const char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(end - cr - 1)))) {
        if (cr + 1 < end && cr[1] != '\r') ++lone;
        if (cr + 1 == end) break;
    }
    cr_pending = !lf_follows && end[-1] == '\r';
    return lone;
}

// They are ASCII bytes, so no line's high bytes tell of them.
bool EscapeWatch::find(std::string_view text, std::size_t first_esc, std::uint64_t& lfs) {
    bool found = false;
    const std::string joined = tail_ + std::string(text.substr(0, 2));
    for (std::size_t i = 0; i < tail_.size() && !found; ++i)
        if (iso2022_escape(std::string_view(joined).substr(i))) {
            found = true;
            lfs = 0;
        }
    if (const std::size_t at = first_esc + find_iso2022_escape(text.substr(first_esc)); !found && at < text.size()) {
        found = true;
        lfs = static_cast<std::uint64_t>(std::count(text.data(), text.data() + at, '\n'));
    }
    tail_ = text.size() >= 2 ? std::string(text.substr(text.size() - 2)) : (tail_ + std::string(text));
    if (tail_.size() > 2) tail_.erase(0, tail_.size() - 2);
    return found;
}

std::optional<TextProblem> encoding_refusal(const EncodingJudge& judge) {
    switch (judge.verdict()) {
    case EncodingJudge::Verdict::sjis: return std::nullopt;
    case EncodingJudge::Verdict::utf8: return TextProblem{TextProblem::Kind::utf8, judge.first_utf8_line()};
    case EncodingJudge::Verdict::euc: return TextProblem{TextProblem::Kind::euc_jp, judge.first_high_line()};
    case EncodingJudge::Verdict::other: return TextProblem{TextProblem::Kind::not_sjis, judge.first_high_line()};
    }
    return std::nullopt;
}

std::string text_problem_text(const std::string& name, const TextProblem& problem) {
    const std::string line = std::to_string(problem.line);
    std::string said;
    switch (problem.kind) {
    case TextProblem::Kind::text_after_ctrl_z:
        said = format(P_("%s:%s: a Ctrl-Z ends the text here, but %s byte follows it\n",
                         "%s:%s: a Ctrl-Z ends the text here, but %s bytes follow it\n",
                         static_cast<unsigned long>(problem.bytes)),
                      {name, line, std::to_string(problem.bytes)});
        break;
    case TextProblem::Kind::utf16_mark:
        said = format(_("%s: the file begins with a UTF-16 byte-order mark (a \"Unicode\" text), and telka reads "
                        "Shift-JIS text; %s\n"),
                      {name, convert_advice(ForeignText::utf16_marked)});
        break;
    case TextProblem::Kind::utf16le:
    case TextProblem::Kind::utf16be:
        said = format(_("%s: the file is UTF-16 text (a \"Unicode\" text without its byte-order mark), and telka reads "
                        "Shift-JIS text; %s\n"),
                      {name, convert_advice(problem.kind == TextProblem::Kind::utf16le ? ForeignText::utf16le
                                                                                       : ForeignText::utf16be)});
        break;
    case TextProblem::Kind::utf8_mark:
        said = format(_("%s: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n"), {name});
        break;
    case TextProblem::Kind::lone_cr:
        said = format(_("%s:%s: a line ends with CR alone here; telka reads CR LF or LF line ends\n"), {name, line});
        break;
    case TextProblem::Kind::nul_byte:
        said = format(_("%s:%s: a NUL byte: this is not Shift-JIS text\n"), {name, line});
        break;
    case TextProblem::Kind::utf8:
        said = format(_("%s:%s: this line is UTF-8 text, and telka reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::utf8)});
        break;
    case TextProblem::Kind::euc_jp:
        said = format(_("%s:%s: the file is EUC-JP text, and telka reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::euc_jp)});
        break;
    case TextProblem::Kind::not_sjis:
        said = format(_("%s:%s: the file is not Shift-JIS text, which telka reads: its bytes are those of EUC-JP "
                        "without kana, or of Chinese or Korean text (GB18030, EUC-KR); convert it to Shift-JIS (CP932) "
                        "from the encoding it was saved in first; if it is Shift-JIS all the same (its Japanese only half-width "
                        "katakana), run telka with --assume-shift-jis\n"),
                      {name, line});
        break;
    case TextProblem::Kind::iso2022_jp:
        said = format(_("%s:%s: this line holds the escape sequences of ISO-2022-JP (the JIS code of mail), and telka "
                        "reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::iso2022_jp)});
        break;
    }
    return said;
}

}  // namespace telka
