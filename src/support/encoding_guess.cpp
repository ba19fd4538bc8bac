#include "support/encoding_guess.h"

#include <array>
#include <cstring>
#include <string>

#include "support/encoding.h"
#include "support/sjis.h"

namespace telka {

namespace {

// The trail bytes that CP932 assigns after each first byte, as ranges.
struct Span {
    unsigned char lead_from, lead_to, from, to;
};
constexpr Span kAssigned[] = {
    {0x81, 0x81, 0x40, 0xAC}, {0x81, 0x81, 0xB8, 0xBF}, {0x81, 0x81, 0xC8, 0xCE}, {0x81, 0x81, 0xDA, 0xE8},
    {0x81, 0x81, 0xF0, 0xF7}, {0x81, 0x81, 0xFC, 0xFC}, {0x82, 0x82, 0x4F, 0x58}, {0x82, 0x82, 0x60, 0x79},
    {0x82, 0x82, 0x81, 0x9A}, {0x82, 0x82, 0x9F, 0xF1}, {0x83, 0x83, 0x40, 0x96}, {0x83, 0x83, 0x9F, 0xB6},
    {0x83, 0x83, 0xBF, 0xD6}, {0x84, 0x84, 0x40, 0x60}, {0x84, 0x84, 0x70, 0x91}, {0x84, 0x84, 0x9F, 0xBE},
    {0x87, 0x87, 0x40, 0x5D}, {0x87, 0x87, 0x5F, 0x75}, {0x87, 0x87, 0x7E, 0x9C}, {0x88, 0x88, 0x9F, 0xFC},
    {0x89, 0x97, 0x40, 0xFC}, {0x98, 0x98, 0x40, 0x72}, {0x98, 0x98, 0x9F, 0xFC}, {0x99, 0x9F, 0x40, 0xFC},
    {0xE0, 0xE9, 0x40, 0xFC}, {0xEA, 0xEA, 0x40, 0xA4}, {0xED, 0xED, 0x40, 0xFC}, {0xEE, 0xEE, 0x40, 0xEC},
    {0xEE, 0xEE, 0xEF, 0xFC}, {0xF0, 0xF9, 0x40, 0xFC}, {0xFA, 0xFB, 0x40, 0xFC}, {0xFC, 0xFC, 0x40, 0x4B},
};

// One bit for each pair of bytes: whether it is an assigned double-byte character.
constexpr std::array<std::uint64_t, 1024> assigned_pairs() {
    std::array<std::uint64_t, 1024> bits{};
    for (const Span& s : kAssigned)
        for (unsigned lead = s.lead_from; lead <= s.lead_to; ++lead)
            for (unsigned trail = s.from; trail <= s.to; ++trail)
                if (trail != 0x7F) bits[(lead << 8 | trail) >> 6] |= std::uint64_t{1} << (trail & 63);
    return bits;
}
constexpr std::array<std::uint64_t, 1024> kPairs = assigned_pairs();

inline bool pair_assigned(unsigned lead, unsigned trail) {
    const unsigned code = lead << 8 | trail;
    return (kPairs[code >> 6] >> (code & 63)) & 1;
}

// Kana, CJK punctuation and kanji of JIS level 1. Not the full-width letters and digits: the
// last byte of a UTF-8 character and an ASCII letter after it read as one of them.
bool sjis_common(unsigned lead, unsigned trail) {
    const unsigned code = lead << 8 | trail;
    return (code >= 0x8140 && code <= 0x81AC) || (code >= 0x829F && code <= 0x82F1) ||
           (code >= 0x8340 && code <= 0x8396) || (code >= 0x889F && code <= 0x9872);
}

// The weight of a double-byte character in the Shift-JIS reading, as TwoReadings says.
int sjis_weight(unsigned lead, unsigned trail) {
    const unsigned code = lead << 8 | trail;
    if ((code >= 0x8140 && code <= 0x81AC) || (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396))
        return 2;
    if (code >= 0x889F && code <= 0x9872) return 1;
    if (code >= 0x824F && code <= 0x829A) return 0;  // full-width letters: see sjis_common
    return -1;
}

// The weight of the UTF-8 character c (U+0080 or above) whose bytes are `bytes`.
int utf8_weight(char32_t c, std::string_view bytes, Encoding& encoding, std::string& sjis) {
    if (c >= 0x3000 && c <= 0x30FF) return 2;
    if (c >= 0xFF01 && c <= 0xFF5E) return 1;
    if (!encoding.utf8_to_sjis(bytes, sjis) || sjis.empty()) return -3;
    if (sjis.size() != 2) return 0;  // half-width katakana
    return sjis_weight(static_cast<unsigned char>(sjis[0]), static_cast<unsigned char>(sjis[1]));
}

// The common characters of the Shift-JIS reading of valid CP932.
std::uint64_t sjis_common_count(std::string_view text) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF) || i + 1 == text.size()) continue;
        n += sjis_common(b, static_cast<unsigned char>(text[i + 1]));
        ++i;
    }
    return n;
}

// The code point of the valid UTF-8 sequence at text[i], and its length.
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(text[i]);
    len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

}  // namespace

// It runs on every line with a byte of 0x80 or above: ASCII is passed eight bytes at a time.
bool cp932_valid(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            std::uint64_t word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) p += 8;
            while (p < end && *p < 0x80) ++p;
            continue;
        }
        if (b - 0xA1u <= 0xDFu - 0xA1u) {
            ++p;
            continue;
        }
        if (end - p < 2 || !pair_assigned(b, p[1])) return false;
        p += 2;
    }
    return true;
}

bool iso2022_escape(std::string_view t) {
    if (t.size() < 3 || t[0] != '\x1B') return false;
    if (t[1] == '$') return t[2] == 'B' || t[2] == '@';
    return t[1] == '(' && (t[2] == 'B' || t[2] == 'J' || t[2] == 'I');
}

std::size_t find_iso2022_escape(std::string_view text) {
    for (std::size_t at = text.find('\x1B'); at != std::string_view::npos; at = text.find('\x1B', at + 1))
        if (iso2022_escape(text.substr(at))) return at;
    return text.size();
}

void add_readings(std::string_view line, Encoding& encoding, TwoReadings& r) {
    std::string sjis;
    bool after_wide = false;
    for (std::size_t at = 0, len = 0; at < line.size(); at += len) {
        const char32_t c = code_point_at(line, at, len);
        if (c < 0x80) {
            // a Shift-JIS character's second byte is often an ASCII letter
            if (after_wide && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) --r.utf8;
            after_wide = false;
            continue;
        }
        r.utf8 += utf8_weight(c, line.substr(at, len), encoding, sjis);
        after_wide = true;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        r.sjis += sjis_weight(b, static_cast<unsigned char>(line[++i]));
    }
}

void add_euc(std::string_view line, EucTally& t) {
    const std::size_t n = line.size();
    auto in_row = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) continue;
        const auto next = i + 1 < n ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (b == 0x8E && next >= 0xA1 && next <= 0xDF) {  // a half-width katakana
            ++i;
        } else if (b == 0x8F && i + 2 < n && in_row(next) && in_row(static_cast<unsigned char>(line[i + 2]))) {
            // JIS X 0212; a Shift-JIS kanji of first byte 0x8F among half-width katakana reads so too
            t.byte_e0 = t.byte_e0 || next >= 0xE0 || static_cast<unsigned char>(line[i + 2]) >= 0xE0;
            i += 2;
        } else if (in_row(b) && in_row(next)) {
            t.euc_common += b == 0xA1 || b == 0xA3 || b == 0xA4 || b == 0xA5 || (b >= 0xB0 && b <= 0xCF);
            t.byte_e0 = t.byte_e0 || b >= 0xE0 || next >= 0xE0;
            ++i;
        } else {
            t.possible = false;
            return;
        }
    }
    t.sjis_common += sjis_common_count(line);
}

void EncodingJudge::high_line(std::string_view line, std::size_t at, std::uint64_t line_no) {
    if (!first_high_) first_high_ = line_no;
    // most Shift-JIS lines fail at once: their first bytes 0x81..0x9F never begin UTF-8
    const auto b = static_cast<unsigned char>(line[at]);
    const auto next = at + 1 < line.size() ? static_cast<unsigned char>(line[at + 1]) : 0;
    const int kind = b >= 0xC2 && b <= 0xF4 && next >= 0x80 && next <= 0xBF ? utf8_kind(line.substr(at)) : -1;
    const bool utf8 = kind == 2;
    if (kind < 0 && !first_not_utf8_) first_not_utf8_ = line_no;
    // only a line of UTF-8 tells that Shift-JIS cannot read the file: one that is neither (a
    // stray byte) says nothing, and looking at every Shift-JIS line would cost the most of them
    if (kind > 0) {
        const bool valid = cp932_valid(line.substr(at));
        if (!valid && !first_not_cp932_) first_not_cp932_ = line_no;
        if (utf8) {
            if (!first_utf8_) first_utf8_ = line_no;
            bool plausible = !valid;
            if (valid) {
                TwoReadings here;
                add_readings(line.substr(at), *encoding_, here);
                plausible = utf8_line_stands_out(here);
                readings_.utf8 += here.utf8;
                readings_.sjis += here.sjis;
            }
            if (plausible && !first_plausible_utf8_) first_plausible_utf8_ = line_no;
        }
    }
    if (euc_.possible) add_euc(line.substr(at), euc_);
    settled_ = first_not_utf8_ && !euc_.possible;
}

EncodingJudge::Verdict EncodingJudge::verdict() const {
    // a file with a line that is no UTF-8 has no UTF-8 reading to prefer
    const bool all_utf8 = first_utf8_ && !first_not_utf8_;
    const bool utf8 = first_utf8_ && (first_not_cp932_ || (all_utf8 && utf8_reading_wins(readings_)));
    // a UTF-8 word can be valid EUC-JP too; EUC-JP text of a few characters is no UTF-8
    if (euc_reading_wins(euc_) && !(all_utf8 && utf8)) return Verdict::euc;
    return utf8 ? Verdict::utf8 : Verdict::sjis;
}

}  // namespace telka
