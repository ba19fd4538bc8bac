/*
 * Runs the signature replacement naively over bytes held in memory, runs the buffered msg_scan on
 * the same bytes, and tells the first way in which two outcomes differ. scan first judges the
 * whole text (Ctrl-Z, NUL, lone CR, encoding), then walks it again line by line, switching between
 * text outside messages and the body of a followed message. Both scans draw from a generator the
 * caller seeded alike, so draws whose value is dropped still count: difference compares the final
 * states. A refusal is a result, not an exception, and voids the other fields.
 */
#include "rewrite/reference_scan.h"

#include <algorithm>

#include "memory_io.h"
#include "rewrite/scanner.h"
#include "system/system_encoding.h"
#include "text/encoding_guess.h"
#include "console/fatal.h"
#include "text/sjis.h"

namespace telka::reference {

namespace {

// The cast matters: where char is signed, the high bytes of Shift-JIS would be negative and count
// as blanks. Ctrl-Z (0x1A), CR and NUL are blanks here too.
bool blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string rtrim(std::string s) {
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

// The whole line upper-cased the way text_upper does it: double-byte characters stepped over.
std::string upper(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        // The second byte of a pair may look like a small letter, as in 0x83 0x61, and changing it
        // would make another character. 0xA0 to 0xDF stand alone, so nothing is skipped after
        // them. A lead byte that ends the string just ends the loop.
        if ((b >= 0x80 && b <= 0x9F) || b >= 0xE0) ++i;
        else if (b >= 'a' && b <= 'z') s[i] = static_cast<char>(b - 0x20);
    }
    return s;
}

// Field k (1-based) of the ";"-separated line; the fifteenth ";" ends the split.
std::string field(const std::string& line, int k) {
    int at = 1;
    std::string f;
    for (char c : line) {
        if (c == ';') {
            // With "DJ;A;B;CHAT" and k = 4, the third ";" brings `at` to 4 and CHAT is gathered. A
            // field the line does not have comes out empty.
            if (++at == 16) break;
        } else if (at == k) {
            f += c;
        }
    }
    return f;
}

std::string target_of(const std::string& line) {
    const std::string up = upper(line);
    const std::string command = up.substr(0, 2);
    // Small letters on purpose: find upper-cases the names it compares, so this target equals none
    // of them. Mail is thus never excluded and takes the general signatures, while "DW;_mail_"
    // becomes "_MAIL_" and can match a board.
    if (command == "DM") return "_mail_";
    if (command == "DW" || command == "DR") return field(up, 2);
    if (command == "DJ") return field(up, 4);
    return {};
}

// The first of the names 1..count, upper-cased, equal to target; 0 for none.
template <typename NameOf>
int find(NameOf name_of, int count, const std::string& target) {
    for (int i = 1; i <= count; ++i)
        if (upper(name_of(static_cast<std::size_t>(i))) == target) return i;
    return 0;
}

// The text as lines: CRs dropped, the end where only CRs are left.
class Lines {
public:
    explicit Lines(std::string_view data) : data_(data) {}
    std::string next() {
        std::string line;
        while (at_ < data_.size()) {
            char c = data_[at_++];
            if (c == '\n') break;
            if (c != '\r') line += c;
        }
        return line;
    }
    // Must be asked after next(): in "a\r\n\r\r" the text has ended once "a" is read, so the CRs
    // left over make no further line.
    bool ended() const {
        return std::all_of(data_.begin() + static_cast<std::ptrdiff_t>(at_), data_.end(), [](char c) { return c == '\r'; });
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

void emit(const SignatureTables::Signature& signature, std::string& out) {
    for (int i = 1; i <= SignatureTables::kLines; ++i) {
        const std::string& text = signature[static_cast<std::size_t>(i)];
        // Trimming only decides whether the line is skipped; a line that is kept goes out with its
        // trailing blanks.
        if (rtrim(text).empty()) continue;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        out += "\r\n";
    }
}

// The same test as in emit, so it is true exactly when emit writes nothing.
bool empty(const SignatureTables::Signature& signature) {
    for (int i = 1; i <= SignatureTables::kLines; ++i)
        if (!rtrim(signature[static_cast<std::size_t>(i)]).empty()) return false;
    return true;
}

}  // namespace

Result scan(const SignatureTables& tables, std::string_view file, Random& rng) {
    Result r;
    const std::size_t z = file.find('\x1A');
    // Further Ctrl-Zs pass, being blanks themselves: "b\x1A\r\n \x1A" is accepted and cut after
    // "b".
    if (z != std::string_view::npos &&
        std::any_of(file.begin() + static_cast<std::ptrdiff_t>(z) + 1, file.end(), [](char c) { return !blank(c); })) {
        r.refused = true;
        return r;
    }
    const std::string_view text = file.substr(0, z);
    // no Shift-JIS text holds a NUL byte
    if (text.find('\0') != std::string_view::npos) {
        r.refused = true;
        return r;
    }
    // a CR that neither a CR nor an LF follows ends a line alone
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] != '\r' && text[cr + 1] != '\n') {
            r.refused = true;
            return r;
        }
    }
    // and so is a text that is not Shift-JIS as a whole: an escape sequence of ISO-2022-JP
    // anywhere, or lines that make it UTF-8 or EUC-JP
    static const std::unique_ptr<Encoding> encoding = system_encoding();
    EncodingJudge judge(*encoding);
    std::uint64_t line_no = 0;
    for (Lines all(text);;) {
        const std::string line = all.next();
        ++line_no;
        const auto high = std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (high != line.end()) judge.high_line(line, static_cast<std::size_t>(high - line.begin()), line_no);
        if (all.ended()) break;
    }
    if (find_iso2022_escape(text) < text.size() || judge.verdict() != EncodingJudge::Verdict::sjis) {
        r.refused = true;
        return r;
    }
    Lines in(text);
    rnd_uniform(rng);
    line_no = 0;
    for (;;) {
        // One draw for each line read, here and in the body loop, besides the one before the first
        // line. A marker costs a second draw, for the pick.
        rnd_uniform(rng);
        std::string line = rtrim(in.next());
        if (++line_no == 1 && (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF") || line.starts_with("\xEF\xBB\xBF"))) {
            r.refused = true;
            return r;
        }
        r.out += line + "\r\n";
        // A command line that is the last line is written and opens no message, so it is not
        // refused for lacking an end line.
        if (in.ended()) return r;
        const std::string target = target_of(line);
        if (target.empty()) continue;
        // The body of an excluded message is then read by the outer loop as ordinary text: its
        // markers stay, and a line in it that looks like a command is taken as one.
        if (find([&](std::size_t i) { return tables.exclude_list[i]; }, tables.exclude_count, target)) {
            ++r.messages_excluded;
            continue;
        }
        ++r.messages_followed;
        for (;;) {
            rnd_uniform(rng);
            line = rtrim(in.next());
            ++line_no;
            // Tested before the end of the text and before the marker, so "/ES" may be the last
            // line and wins over a marker of the same text. "/Es" does not end a body.
            if (line == "/ES" || line == "/es") {
                r.out += line + "\r\n";
                break;
            }
            if (in.ended()) {
                r.refused = true;
                return r;
            }
            if (line != tables.marker_line) {
                r.out += line + "\r\n";
                continue;
            }
            const int board = find([&](std::size_t i) { return tables.boards[i].name; }, tables.board_count, target);
            // Board 0 means that no board has this name, and the pick is made among the general
            // signatures.
            const int count = board ? tables.boards[static_cast<std::size_t>(board)].entry_count : tables.sign_count;
            const int k = rnd_pick(rng, static_cast<std::int16_t>(count));
            const SignatureTables::Signature& signature =
                board ? tables.boards[static_cast<std::size_t>(board)].entry[static_cast<std::size_t>(k)]
                      : tables.sign_table[static_cast<std::size_t>(k)];
            emit(signature, r.out);
            ++r.markers_replaced;
            r.markers.push_back({line_no, board, k, empty(signature)});
        }
        // Without this check a file ending in "/ES" would get one more, empty line.
        if (in.ended()) return r;
    }
}

Result real_scan(const SignatureTables& tables, std::string_view file, Random& rng, const BufferTuning& tuning) {
    Result r;
    MemoryPlatform fs;
    LineReader in = testing::reader_of(fs, "HOB.TXT", std::string(file), tuning);
    testing::StringWriter out(tuning.buffer_size);
    try {
        const ScanCounts counts = msg_scan(tables, in, out, rng, [&](const Replacement& m) {
            r.markers.push_back({m.line, m.board, m.entry, m.empty});
        });
        out.close();
        r.out = out.text();
        r.messages_followed = counts.messages_followed;
        r.markers_replaced = counts.markers_replaced;
        r.messages_excluded = counts.messages_excluded;
    } catch (const Fatal& f) {
        // Only the status for bad input is a refusal; any other failure goes on to the caller
        // instead of passing for one.
        if (f.status != kExitInput) throw;
        r.refused = true;
    }
    return r;
}

std::string difference(const Result& want, Random want_rng, const Result& got, Random got_rng) {
    if (want.refused != got.refused) return want.refused ? "the file is not refused" : "the file is refused";
    if (want.refused) return {};
    if (want.out != got.out) {
        // If one output is the beginning of the other, this stops at the shorter length: "ab"
        // against "abc" differs from byte 2 on.
        std::size_t at = 0;
        while (at < want.out.size() && at < got.out.size() && want.out[at] == got.out[at]) ++at;
        return "the output differs from byte " + std::to_string(at) + " on (want " + std::to_string(want.out.size()) +
               " bytes, got " + std::to_string(got.out.size()) + ")";
    }
    if (want.markers != got.markers || want.markers_replaced != got.markers_replaced) return "other replacements";
    if (want.messages_followed != got.messages_followed || want.messages_excluded != got.messages_excluded)
        return "other counts";
    if (want_rng.state != got_rng.state) return "the generator is in another state";
    return {};
}

}  // namespace telka::reference
