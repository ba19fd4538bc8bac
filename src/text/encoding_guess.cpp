#include "text/encoding_guess.h"

#include <array>
#include <cstring>
#include <string>

#include "text/encoding.h"
#include "text/sjis.h"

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

// The weight of a double-byte character in the Shift-JIS reading, as TwoReadings says. The
// reading of UTF-8 text makes level-2 kanji of every other pair, and symbols and rare kana of
// others (≧, ヮ): they count against, or for nothing.
int sjis_weight(unsigned lead, unsigned trail) {
    const unsigned code = lead << 8 | trail;
    if ((code >= 0x8140 && code <= 0x817E) || (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8394))
        return code == 0x838E ? 0 : 2;
    if (code >= 0x889F && code <= 0x9872) return 1;
    // symbols; and the full-width letters, which the last byte of a UTF-8 character and an ASCII
    // letter after it read as
    if (code >= 0x8180 && code <= 0x82F1) return 0;
    if (code >= 0x8395 && code <= 0x8396) return 0;
    return -2;
}

// The weight of the UTF-8 character c (U+0080 or above) whose bytes are `bytes`. Kanji of level
// 2 and of the extensions (髙, 﨑) are those of names and of words like 珈琲: they count for
// nothing, not against.
int utf8_weight(char32_t c, std::string_view bytes, Encoding& encoding, std::string& sjis) {
    if (c >= 0x3000 && c <= 0x30FF) return 2;
    if (c >= 0xFF01 && c <= 0xFF5E) return 1;
    if (!encoding.utf8_to_sjis(bytes, sjis) || sjis.empty()) return -3;
    if (sjis.size() != 2) return 0;  // half-width katakana
    const auto lead = static_cast<unsigned char>(sjis[0]);
    if (lead >= 0xE0 && lead <= 0xFC && lead != 0xEB && lead != 0xEC && lead != 0xEF) return 0;
    if (lead >= 0x98 && lead <= 0x9F && (lead << 8 | static_cast<unsigned char>(sjis[1])) >= 0x989F) return 0;
    return sjis_weight(lead, static_cast<unsigned char>(sjis[1]));
}

constexpr bool half_width(unsigned b) { return b >= 0xA1 && b <= 0xDF; }

// A run of half-width katakana that no word begins so: punctuation, a small kana, a prolonged
// sound mark or a voicing mark first.
constexpr bool odd_start(unsigned b) { return b <= 0xA5 || (b >= 0xA7 && b <= 0xB0) || b >= 0xDD; }

// The code point of the valid UTF-8 sequence at text[i], and its length.
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(text[i]);
    len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

// The two-byte characters of a valid UTF-8 line that are letters (Latin with diacritics, Greek,
// Cyrillic) with an ASCII letter on either side: the inside of a word, where Shift-JIS would
// have half-width katakana glued to Latin letters.
std::uint64_t glued_letters(std::string_view line) {
    auto ascii_letter = [&](std::size_t i) {
        return i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z'));
    };
    std::uint64_t n = 0;
    for (std::size_t at = 0, len = 0; at < line.size(); at += len) {
        const char32_t c = code_point_at(line, at, len);
        if (len != 2 || !((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF))) continue;
        n += (at > 0 && ascii_letter(at - 1)) || ascii_letter(at + 2);
    }
    return n;
}

// Whether a valid UTF-8 line holds a sign of Latin-1 (U+00A0..U+00BF: ©, °, ±, ²) beside an
// ASCII letter or digit, or before a blank and a digit (© 2024): read as Shift-JIS it is ﾂ and
// a half-width katakana, which a word may be.
bool latin_sign(std::string_view line) {
    auto alnum = [&](std::size_t i) {
        if (i >= line.size()) return false;
        const char c = line[i];
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] == '\xC2' && static_cast<unsigned char>(line[i + 1]) >= 0xA0 &&
            ((i > 0 && alnum(i - 1)) || alnum(i + 2) || (i + 3 < line.size() && line[i + 2] == ' ' && alnum(i + 3))))
            return true;
    return false;
}

// Whether the text holds a byte 0xF0..0xF9, which begins a user-defined character of CP932 and no
// character of any text but one made for a single machine.
bool user_defined(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0xF0 && static_cast<unsigned char>(c) <= 0xF9) return true;
    return false;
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
    // A character of three bytes or more is the form of UTF-8 that Shift-JIS text seldom makes
    // by accident; when it does, an ASCII byte that was a second byte follows it.
    int pending = 0;
    bool after_wide = false;
    for (std::size_t at = 0, len = 0; at < line.size(); at += len) {
        const char32_t c = code_point_at(line, at, len);
        if (c < 0x80) {
            if (after_wide && c >= 0x40 && c <= 0x7E) {
                // a Shift-JIS character's second byte is often an ASCII letter, [ or @
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '[' || c == '@') --r.utf8;
                pending = 0;
            }
            r.utf8 += pending;
            pending = 0;
            after_wide = false;
            continue;
        }
        r.utf8 += pending;
        r.utf8 += utf8_weight(c, line.substr(at, len), encoding, sjis);
        pending = len >= 3 ? 1 : 0;
        r.wide += len >= 3;
        after_wide = true;
    }
    r.utf8 += pending;
    // Half-width katakana alone between double-byte characters, or a run of them that no word
    // begins so, next to one: what the bytes of UTF-8 read as, rare kanji broken by kana.
    bool after_double = false;
    for (std::size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            after_double = false;
            ++i;
        } else if (half_width(b)) {
            std::size_t end = i;
            while (end < line.size() && half_width(static_cast<unsigned char>(line[end]))) ++end;
            const bool before_double = end < line.size() && static_cast<unsigned char>(line[end]) >= 0x80;
            if ((after_double || before_double) && (end - i == 1 || odd_start(b))) r.sjis -= 2;
            after_double = false;
            i = end;
        } else {
            r.sjis += i + 1 < line.size() ? sjis_weight(b, static_cast<unsigned char>(line[i + 1])) : -2;
            after_double = true;
            i += 2;
        }
    }
}

namespace {

// The weight of an EUC-JP character of the two bytes b, c (0xA1..0xFE), as EucTally says.
int euc_weight(unsigned b, std::uint64_t& kana) {
    if (b == 0xA4 || b == 0xA5) {
        ++kana;
        return 3;
    }
    if (b == 0xA1 || b == 0xA3 || b == 0xAD || (b >= 0xB0 && b <= 0xCF)) return 1;
    if (b >= 0xF5 || (b >= 0xA9 && b <= 0xAF)) return -2;  // no JIS X 0208 rows
    return 0;
}

// How often each half-width katakana (0xA6..0xDD) begins a mora of Japanese words, against the
// one in 63 of bytes that fall anywhere: the rounded log2 of the ratio (at most 2 either way),
// from the readings of Japanese manual pages and message catalogues. EUC-JP kanji of bytes 0xA1..0xDF read as such bytes falling anywhere.
constexpr signed char kKanaWeight[] = {
    0,  -1, -2, -2, -2, -2, -2, -1, 1,  0,  1,  0,  2,  2,  -1, -1,  //  ｦ..ｵ
    1,  1,  1,  -1, 1,  0,  2,  1,  1,  -1, 1,  -1, 0,  2,  1,  0,   //  ｶ..ﾅ
    0,  -2, -2, 1,  1,  -1, 1,  -1, -1, 1,  -2, -2, -1, -1, -2, -2,  //  ﾆ..ﾕ
    -1, 0,  0,  1,  0,  -2, -2, 2,                                   //  ﾖ..ﾝ
};

// How often each half-width katakana follows another (0xA6..0xDF, rows by the one before) in
// the same readings, against 1 in 58: the rounded log2 of the ratio, -3 to 3, as the digits '0'
// to '6' (bench/encoding-corpus/kana_table.py makes it). EUC-JP kanji read as pairs that fall
// anywhere, which words seldom make.
constexpr char kKanaPairs[] =
    "0000000000033324542345635332433030013544222303024020021000"
    "1000000000206000100000000000000000010001002000000011200100"
    "1000000003640004202030650030010110011030100000000133600600"
    "0000000000650322004250020000004200000420230200200545000600"
    "0000000006554000006030240001000020100120000000000126021400"
    "1000000000630000000000000000002000000020000000000106110500"
    "4000000006502000406031440010043130343131010010000323002600"
    "1000000000530600114000300000625110011000000030000033000500"
    "2000000000000600336021420000021020021120000030020030000600"
    "0000000000000000326552525254066000005150000000000000000000"
    "3000000000000000513324650150046120134250131310010115000300"
    "0000000005406200324340120050334210010030000000200366214500"
    "3000000002021101441244653234054430044041050111102016310500"
    "4020200000002011530344643233053450043131410033112050002310"
    "3000000000104000413012450020141240043011041000000634200600"
    "0000000000502405354250240200011500010062000002204140003400"
    "2000000003305330244002330130123120042000000011000432103560"
    "2000004452401000400243452121044340042212060001002023010260"
    "4000000000022220421133655053145340043031221121000341121260"
    "1000000005606000100000100010432010020000040000000203500660"
    "1000000000400610105020110000025300050210044231000001311460"
    "2000000000406000226000212000110110001030400200000100600460"
    "0000103563102000142001130050060300000000050000004000000460"
    "3000000000102600444221110040055020032134110020000206123050"
    "0000000006306000034000040000410000000000010000000003000640"
    "1000000003500610204300100000002000050030000000000403410660"
    "3000000002416020404122331131133120045144000041000430010460"
    "4000504661014120513001540000043040044020020020000510000200"
    "3000000000205400642432421421242230153310020041006060000040"
    "0030000000406000144000200000000000022000000301000000000360"
    "4001000001323413434123521011233330044130010022000352210160"
    "0000000003126322514522522130023120113231151012000354002200"
    "0000000501153033421132644352432410015333210113014010101500"
    "0000000000644040355544530000053300003430000020000045030400"
    "6000000005504101604030330003043050145000010000002015002500"
    "0000000000134533533344534343143430325353334023023131220000"
    "0000000004144011222133432320242320003231011200010010000366"
    "0000000062000000351012210030604000000000002000000400000265"
    "0630150000000000205010004000002000010000000030000302210066"
    "0000000005004000000000101000000000050011000000000104000666"
    "0000000000300600300020340400012000000000000000000020001566"
    "0000000003201140000001666042220020010000000000000012200400"
    "4000001203131030540162423134645440032210140000112232021300"
    "4000000000141130531362632320053240254133100020011421200000"
    "0000000005506000100110320320030150040000040004000413000600"
    "0000000003631311205012601024435230051220000000000050010500"
    "0000000001412013316132541210042000013131050010010121210300"
    "0000000000600600040000000010010030000000000000000103000000"
    "0000000003001600032010000000000000001500006010100053000000"
    "1000000004606201325022541010032320043223010440002032502600"
    "4000002163440002501321342222242130043230160013003010300400"
    "5000000000423112523254432142046240055443130042013010100000"
    "1000000002504000215030240150660310005032060000000205000400"
    "1000000006611210236420425000033020023020012001000000100500"
    "0000000003604030511250436030020420032000000000000262600300"
    "4000000000003011534355553142066230044231420022102120110000"
    "3030201344544412353123552231242330044231022121001334310500"
    "3000000005626200203101650031033020031030000011000443350400";
static_assert(sizeof kKanaPairs == 58 * 58 + 1);

// How often each EUC-JP kanji of level 1 whose bytes both lie in 0xA1..0xDF (first bytes 0xB0..0xCF,
// rows by it), which Shift-JIS reads as two half-width katakana, occurs among those kanji in the
// words of a dictionary, against 1 in 32 * 63: the rounded log2 of the ratio, 0 to 3, as the digits
// '0' to '3' (bench/encoding-corpus/kanji_table.py makes it). The half-width reading of the same
// bytes is weighed by kKanaPairs; a rare kanji counts for nothing, as names have them.
constexpr char kKanji[] =
    "000101000000100000000000000000000300000000200000000000000000000"
    "300000102000000000000000020000010000000011000000110000000020000"
    "202001000003100300001000101310000020000201000121000002000100000"
    "000300000010000200000000000000000000000000000000100000033100210"
    "000000010001000000000000000000000000000000000000000003010010200"
    "100300000100011000001000000000001000000300002000000002300003000"
    "000000000000001000001300000010200000000301010000000000000000000"
    "000000100110000000000000000000001010000000000001000000000100000"
    "000001001030000000002300000000030000310000103001000000000000020"
    "000010003001200000000000002003000010000000000000002300000000001"
    "001000000003000000020000200010000100000000000000000000001000000"
    "000001000000000300300100020000000001100000002100030212200000011"
    "202000000010002000000020000100000100000000000000020101000000000"
    "000000001000100000000000002020000000200010000003000010000000000"
    "200001000000030010000000000103000210010100000001000000000000000"
    "000010102001020001020230300210230000000101002100000000000001000"
    "000130000100021011002203110013000002000000000003100002000300010"
    "000020000000000310000000000001000000000200000000020000000000001"
    "020100000000200000000000000200220000003000000100000100010000000"
    "000000000030000000000000002100000001000000100230002001000000200"
    "000020000010030000000000302002000000300020032000000000000000000"
    "000000000000000000010030000001000003200000000021000100001200100"
    "002000100001000112000000003020002000000010002000000000000000000"
    "000000000000001000000020000010000000000200100020000000000000001"
    "000000010203001000020000000001100001000000000000001001000000000"
    "200000000000000000010000000000000200000001002000000230102011001"
    "200000100302000000000002200000300100010000020000110013000000200"
    "200000000000200000000000000000000000000000030000000000001003000"
    "001000010000000000002000000003030001000100010002001000000303000"
    "000000100000200000100000020000000000000000000100100010000010000"
    "000200003000020010001000000000000000000020000010002000000000000"
    "020000002000000000000110032000000300000000000000100000000000000";
static_assert(sizeof kKanji == 32 * 63 + 1);

// How much a run of half-width katakana (the bytes 0xA1..0xDF of `run`, `n` of them) looks like
// words: the first kana as kKanaWeight has it, each after it as kKanaPairs has the pair;
// punctuation (｡ ､ ･) on every other byte, a run that begins as no word does, and ｣ after a kana
// with no ｢ before it in the line (`opened`), against.
int kana_run_weight(const unsigned char* run, std::size_t n, bool& opened) {
    int w = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned c = run[k];
        auto mark = [&](std::size_t at) { return at < n && (run[at] == 0xA1 || run[at] == 0xA4 || run[at] == 0xA5); };
        // on every other byte, with a kana between: EUC-JP's kana and punctuation
        const bool every_other = k + 1 < n && run[k + 1] >= 0xA6 && (mark(k + 2) || (k >= 2 && mark(k - 2)));
        const unsigned before = k > 0 ? run[k - 1] : 0;
        if (mark(k)) w += every_other ? -4 : k > 0 ? 1 : 0;
        else if (c == 0xA2) opened = true;
        // 。」 ends a quoted sentence; 」 right after a kana with no 「 before it in the line seldom
        // closes anything
        else if (c == 0xA3) w += before == 0xA1 ? 1 : before >= 0xA6 && !opened ? -2 : 0;
        else if (k > 0 && before >= 0xA6) w += kKanaPairs[(before - 0xA6) * 58 + (c - 0xA6)] - '3';
        else if (c >= 0xDE) w += -4;  // a voicing mark after no kana
        else if (k == 0 && odd_start(c)) w -= 2;
        else w += kKanaWeight[c - 0xA6];
    }
    return w;
}

// The Shift-JIS reading of a line that is EUC-JP too: of the kanji only those of level 2 are
// left, which count for nothing (a name may have one), those of first byte 0x8F, and those of
// first byte 0x8E, which EUC-JP's half-width katakana make, one after another; runs of
// half-width katakana count by kana_run_weight, and EUC-JP kana read as half-width katakana
// broken by ｡ ､ ･ on every other byte. `euc_runs`, `short_runs`: the long and the short runs between ASCII
// bytes; `invalid`:
// set by a pair that CP932 does not assign, or a user-defined one.
std::int64_t sjis_reading_of_euc(std::string_view line, std::int64_t& euc_runs, std::uint64_t& short_runs,
                                 bool& invalid) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::int64_t w = 0;
    bool after_double = false;
    int eights = 0;  // kanji of first byte 0x8E just before
    bool opened = false;
    for (std::size_t i = 0; i < n;) {
        const unsigned b = p[i];
        if (b < 0x80) {
            after_double = false;
            eights = 0;
            ++i;
            continue;
        }
        if (!half_width(b)) {
            const unsigned t = i + 1 < n ? p[i + 1] : 0;
            if (!is_sjis_lead(static_cast<unsigned char>(b)) || !pair_assigned(b, t) || (b >= 0xF0 && b <= 0xF9)) {
                w -= 4;  // no text has them
                invalid = true;
            }
            // 自, 時, 実: one in sixteen kanji begins so; three in a row are what half-width katakana make
            else if (b == 0x8E) w += eights == 0 ? 1 : eights == 1 ? 0 : -3;
            else if (b < 0xE0) w += sjis_weight(b, t);  // 0x8F and three bytes of EUC-JP: 照
            eights = b == 0x8E ? eights + 1 : 0;
            after_double = true;
            i += 2;
            continue;
        }
        std::size_t end = i;
        while (end < n && half_width(p[end])) ++end;
        w += kana_run_weight(p + i, end - i, opened);
        if (end == n && p[end - 1] == 0xA2) w -= 2;  // 「 that ends the line
        const bool before_double = end < n && p[end] >= 0x80;
        // every run between ASCII is of whole EUC-JP characters: half of Shift-JIS runs are not;
        // one half-width katakana beside a kanji of level 2 is what EUC-JP kanji read as
        if (after_double || before_double) w -= end - i == 1 ? 4 : 2;
        else if (end - i >= 4) ++euc_runs;
        else ++short_runs;  // a word of two kana is often all there is: it counts among several
        after_double = false;
        eights = 0;
        i = end;
    }
    return w;
}

// The hiragana of a word of them alone between ASCII bytes (`run` begins with it), where it is
// one kana said again (せせ, しし) or begins with a small one (ぁいぇ): no Japanese word, and what
// EUC-KR's Korean letters (ㅋㅋ, ㅇㅇ, ㄱㄴㄷ) read as. 0 for any other run.
std::size_t jamo_run(const unsigned char* run, std::size_t n) {
    std::size_t k = 0;
    bool same = true;
    while (k + 1 < n && run[k] == 0xA4) {
        same = same && run[k + 1] == run[1];
        k += 2;
    }
    if (k < n && run[k] >= 0x80) return 0;
    const unsigned first = run[1];
    const bool small = first == 0xA1 || first == 0xA3 || first == 0xA5 || first == 0xA7 || first == 0xA9 ||
                       first == 0xC3 || first == 0xE3 || first == 0xE5 || first == 0xE7 || first == 0xEE;
    return (same && k >= 4) || small ? k / 2 : 0;
}

}  // namespace

void add_euc(std::string_view line, EucTally& t) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    auto in_row = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
    std::int64_t euc = 0;
    unsigned char kana[64];  // a run of half-width katakana, 0x8E and a byte each
    bool opened = false;  // a 「 of half-width katakana earlier in the line
    std::size_t kana_n = 0;
    std::uint64_t not_kana = 0;
    auto end_kana = [&] {
        // a word of them, not the one or two that a Shift-JIS kanji of first byte 0x8E reads as
        if (kana_n) euc += kana_run_weight(kana, kana_n, opened) + (kana_n >= 3);
        if (kana_n >= 3) t.kana += kana_n;
        kana_n = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned b = p[i];
        if (b < 0x80) {
            end_kana();
            continue;
        }
        const unsigned next = i + 1 < n ? p[i + 1] : 0;
        if (b == 0x8E && next >= 0xA1 && next <= 0xDF) {  // a half-width katakana
            if (kana_n == sizeof kana) end_kana();
            kana[kana_n++] = static_cast<unsigned char>(next);
            ++i;
            continue;
        }
        end_kana();
        if (b == 0x8F && i + 2 < n && in_row(next) && in_row(p[i + 2])) {
            // JIS X 0212; a Shift-JIS kanji of first byte 0x8F among half-width katakana reads so too
            i += 2;
        } else if (in_row(b) && in_row(next)) {
            if (b == 0xA4 && (i == 0 || p[i - 1] < 0x80)) not_kana += jamo_run(p + i, n - i);
            // a kanji of bytes 0xA1..0xDF reads as two half-width katakana, weighed as those
            if (b == 0xA4 || b == 0xA5 || b == 0xA1 || b > 0xDF || next > 0xDF) euc += euc_weight(b, t.kana);
            // and as a kanji of words, where it is one of a word of them: one alone between ASCII
            // bytes is what a word of two half-width katakana often is
            else if (b >= 0xB0 && b <= 0xCF && ((i > 0 && p[i - 1] >= 0x80) || (i + 2 < n && p[i + 2] >= 0x80)))
                euc += kKanji[(b - 0xB0) * 63 + (next - 0xA1)] - '0';
            // Greek, Cyrillic and box drawing, which Japanese text seldom has: ｦ and ｧ of Shift-JIS
            else if (b >= 0xA6 && b <= 0xA8) --euc;
            ++i;
        } else {
            t.possible = false;
            return;
        }
    }
    end_kana();
    t.kana -= not_kana;
    std::int64_t runs = 0;
    t.sjis += sjis_reading_of_euc(line, runs, t.short_runs, t.sjis_invalid);
    t.euc += euc + runs;
}

void EncodingJudge::high_line(std::string_view line, std::size_t at, std::uint64_t line_no) {
    if (!first_high_) first_high_ = line_no;
    // most Shift-JIS lines fail at once: their first bytes 0x81..0x9F never begin UTF-8
    const auto b = static_cast<unsigned char>(line[at]);
    const auto next = at + 1 < line.size() ? static_cast<unsigned char>(line[at + 1]) : 0;
    const Utf8Kind kind =
        b >= 0xC2 && b <= 0xF4 && next >= 0x80 && next <= 0xBF ? utf8_kind(line.substr(at)) : Utf8Kind::invalid;
    const bool utf8 = kind == Utf8Kind::wide;
    if (kind == Utf8Kind::invalid && !first_not_utf8_) first_not_utf8_ = line_no;
    if (kind == Utf8Kind::invalid && !sjis_double_) {
        // a user-defined character (0xF0..0xF9) is what Latin-1's ñ and ò begin
        sjis_double_ = is_sjis_lead(b) && (b < 0xF0 || b > 0xF9) && pair_assigned(b, next);
        if (!sjis_double_ && !first_not_sjis_ && !sjis_line_) {
            if (!cp932_valid(line.substr(at)) || user_defined(line.substr(at))) first_not_sjis_ = line_no;
            else sjis_line_ = true;  // half-width katakana: Shift-JIS enough to look no further
        }
    }
    if (kind == Utf8Kind::two_byte) {
        const std::uint64_t glued = glued_letters(line);
        glued_letters_ += glued;
        // a combining mark or a rare letter alone is what EUC-JP kanji and half-width katakana make
        if (!first_two_byte_ && (glued || latin_sign(line))) first_two_byte_ = line_no;
        if (!first_two_byte_kind1_) first_two_byte_kind1_ = line_no;
    }
    // only a line of UTF-8 tells that Shift-JIS cannot read the file: one that is neither (a
    // stray byte) says nothing, and looking at every Shift-JIS line would cost the most of them
    if (kind == Utf8Kind::two_byte || kind == Utf8Kind::wide) {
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
    settled_ = first_not_utf8_ && !euc_.possible && (sjis_double_ || sjis_line_);
}

EncodingJudge::Verdict EncodingJudge::verdict() const {
    // a file with a line that is no UTF-8 has no UTF-8 reading to prefer
    const bool all_utf8 = first_utf8_ && !first_not_utf8_;
    const bool utf8 = first_utf8_ && (first_not_cp932_ || (all_utf8 && utf8_reading_wins(readings_)));
    const bool euc = euc_reading_wins(euc_);
    if (!first_utf8_ && first_two_byte_kind1_) {
        // UTF-8 of two-byte letters alone: not CP932, or letters inside Latin words (Grüße), even
        // where EUC-JP reads it as kanji without kana as well
        if (!first_not_utf8_ && (first_not_cp932_ || glued_letters_ >= 3) && !(euc && euc_.kana >= 2)) return Verdict::utf8;
    }
    // UTF-8 text that is valid EUC-JP too (毬絵, 大澤) is UTF-8 where it reads so, which a
    // conversion from EUC-JP would make other kanji of; where neither reading is certain, or
    // the EUC-JP one has no kana (Chinese and Korean text read so too), none is named
    if (all_utf8 && utf8) return Verdict::utf8;
    if (euc) return euc_.kana >= 2 && !all_utf8 ? Verdict::euc : Verdict::other;
    return utf8 ? Verdict::utf8 : Verdict::sjis;
}

}  // namespace telka
