#include "text/encoding_guess.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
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

constexpr bool ascii_letter(unsigned b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
constexpr bool ascii_alnum(unsigned b) { return (b >= '0' && b <= '9') || ascii_letter(b); }

// CP932's validity (cp932_valid), a piece of a text at a time.
struct Cp932Walk {
    bool valid = true;
    unsigned lead = 0;  // a first byte whose second begins the next piece

    void add(const unsigned char* p, const unsigned char* end) {
        if (lead && p < end) {
            valid = pair_assigned(lead, *p++);
            lead = 0;
        }
        while (valid && p < end) {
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
            if (end - p < 2) {
                lead = b;
                return;
            }
            valid = pair_assigned(b, p[1]);
            p += 2;
        }
    }
    bool end() const { return valid && !lead; }
};

// The text as UTF-8, a character at a time, a piece of it at a time: of which kind it is
// (utf8_kind's rules), and what the tallies take from the characters of a valid line: its UTF-8
// reading (TwoReadings), its two-byte letters with an ASCII letter on either side (the inside of
// a word, where Shift-JIS would have half-width katakana glued to Latin letters), and whether it
// holds a sign of Latin-1 (U+00A0..U+00BF: ©, °, ±, ²) beside an ASCII letter or digit, or
// before a blank and a digit (© 2024), which Shift-JIS reads as ﾂ and a half-width katakana that
// a word may be.
struct Utf8Walk {
    Encoding* encoding = nullptr;
    // utf8_weight of each character of the first plane, once known (kUnknown until then): a line
    // is walked before it is known to be UTF-8 text, and the converter is asked once a character.
    // The table is made for the first character weighed: most files have none.
    std::unique_ptr<signed char[]>* weights = nullptr;
    static constexpr signed char kUnknown = 127;
    Utf8Kind kind = Utf8Kind::ascii;
    // the character under way
    unsigned char bytes[4] = {};
    unsigned len = 0, got = 0, low = 0x80, high = 0xBF;
    char32_t c = 0;
    // the UTF-8 reading, while it may count (the text is valid CP932 so far)
    bool readings = true;
    std::int64_t utf8 = 0;
    std::uint64_t wide = 0;
    int pending = 0;
    bool after_wide = false;
    std::string sjis;
    // the byte before the character, and letters and signs that the bytes after them tell of
    unsigned before = 0;
    std::uint64_t glued = 0;
    bool glued_waits = false;
    bool latin = false;
    int latin_waits = 0;  // 1: for the byte after a sign; 2: for the one after a blank after it

    void add(const unsigned char* p, const unsigned char* end) {
        while (kind != Utf8Kind::invalid && p < end) {
            const unsigned b = *p++;
            if (got == 0) {
                if (b < 0x80) {
                    ascii(b);
                    continue;
                }
                const Utf8Lead lead = utf8_lead(b);
                if (lead.len == 0) {
                    kind = Utf8Kind::invalid;
                    return;
                }
                len = lead.len;
                low = lead.low;
                high = lead.high;
                bytes[0] = static_cast<unsigned char>(b);
                c = b & (0x7Fu >> len);
                got = 1;
                continue;
            }
            if (got == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) {
                kind = Utf8Kind::invalid;
                return;
            }
            bytes[got++] = static_cast<unsigned char>(b);
            c = (c << 6) | (b & 0x3F);
            if (got == len) {
                multi_byte();
                got = 0;
            }
        }
    }
    void end() {
        if (got) kind = Utf8Kind::invalid;
        utf8 += pending;
        pending = 0;
    }

private:
    // What the characters before told of the one that begins with `first`.
    void follow(unsigned first) {
        if (glued_waits) glued += ascii_letter(first);
        glued_waits = false;
        if (latin_waits) latin = latin || ascii_alnum(first);
        latin_waits = latin_waits == 1 && first == ' ' ? 2 : 0;
    }
    void ascii(unsigned b) {
        follow(b);
        before = b;
        if (!readings) return;
        if (after_wide && b >= 0x40 && b <= 0x7E) {
            // a Shift-JIS character's second byte is often an ASCII letter, [ or @
            if (ascii_letter(b) || b == '[' || b == '@') --utf8;
            pending = 0;
        }
        utf8 += pending;
        pending = 0;
        after_wide = false;
    }
    void multi_byte() {
        follow(bytes[0]);
        if (len > 2) kind = Utf8Kind::wide;
        else if (kind == Utf8Kind::ascii) kind = Utf8Kind::two_byte;
        if (readings) reading();
        if (len == 2 && ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF))) {
            if (ascii_letter(before)) ++glued;
            else glued_waits = true;
        }
        if (len == 2 && c >= 0xA0 && c <= 0xBF) {
            if (ascii_alnum(before)) latin = true;
            else latin_waits = 1;
        }
        before = bytes[len - 1];
    }
    // A character of three bytes or more is the form of UTF-8 that Shift-JIS text seldom makes
    // by accident; when it does, an ASCII byte that was a second byte follows it.
    void reading() {
        utf8 += pending;
        signed char* known = nullptr;
        if (c < 0x10000) {
            if (!*weights) {
                *weights = std::make_unique<signed char[]>(0x10000);
                std::memset(weights->get(), kUnknown, 0x10000);
            }
            known = &(*weights)[c];
        }
        if (!known || *known == kUnknown) {
            const int w = utf8_weight(c, std::string_view(reinterpret_cast<const char*>(bytes), len), *encoding, sjis);
            if (!known) utf8 += w;
            else *known = static_cast<signed char>(w);
        }
        if (known) utf8 += *known;
        pending = len >= 3 ? 1 : 0;
        wide += len >= 3;
        after_wide = true;
    }
};

// The Shift-JIS reading of TwoReadings, a piece at a time: half-width katakana alone between
// double-byte characters, or a run of them that no word begins so, next to one, are what the
// bytes of UTF-8 read as, rare kanji broken by kana.
struct SjisWalk {
    std::int64_t sjis = 0;
    unsigned lead = 0;  // a first byte whose second is still to come
    bool after_double = false;
    std::uint64_t run = 0;  // the half-width katakana under way
    unsigned run_first = 0;
    bool run_after_double = false;

    void add(const unsigned char* p, const unsigned char* end) {
        while (p < end) {
            const unsigned b = *p++;
            if (lead) {
                sjis += sjis_weight(lead, b);
                after_double = true;
                lead = 0;
                continue;
            }
            if (run) {
                if (half_width(b)) {
                    ++run;
                    continue;
                }
                end_run(b >= 0x80);
            }
            if (b < 0x80) {
                after_double = false;
            } else if (half_width(b)) {
                run = 1;
                run_first = b;
                run_after_double = after_double;
            } else {
                lead = b;
            }
        }
    }
    void end() {
        if (lead) sjis -= 2;
        lead = 0;
        if (run) end_run(false);
    }

private:
    void end_run(bool before_double) {
        if ((run_after_double || before_double) && (run == 1 || odd_start(run_first))) sjis -= 2;
        after_double = false;
        run = 0;
    }
};

}  // namespace

// It runs on every line with a byte of 0x80 or above: ASCII is passed eight bytes at a time.
bool cp932_valid(std::string_view text) {
    Cp932Walk walk;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    walk.add(p, p + text.size());
    return walk.end();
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
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    std::unique_ptr<signed char[]> weights;
    Utf8Walk utf8;
    utf8.weights = &weights;
    utf8.encoding = &encoding;
    utf8.add(p, p + line.size());
    utf8.end();
    SjisWalk sjis;
    sjis.add(p, p + line.size());
    sjis.end();
    r.utf8 += utf8.utf8;
    r.sjis += sjis.sjis;
    r.wide += utf8.wide;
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
// with no ｢ before it in the line (`opened`), against. The kana at k is weighed by run[k-2..k+2]
// alone, and the ones before it in turn.
[[gnu::always_inline]] inline int kana_weight_at(const unsigned char* run, std::size_t k, std::size_t n, bool& opened) {
    const unsigned c = run[k];
    auto mark = [&](std::size_t at) { return at < n && (run[at] == 0xA1 || run[at] == 0xA4 || run[at] == 0xA5); };
    // on every other byte, with a kana between: EUC-JP's kana and punctuation
    const bool every_other = k + 1 < n && run[k + 1] >= 0xA6 && (mark(k + 2) || (k >= 2 && mark(k - 2)));
    const unsigned before = k > 0 ? run[k - 1] : 0;
    if (mark(k)) return every_other ? -4 : k > 0 ? 1 : 0;
    if (c == 0xA2) {
        opened = true;
        return 0;
    }
    // 。」 ends a quoted sentence; 」 right after a kana with no 「 before it in the line seldom
    // closes anything
    if (c == 0xA3) return before == 0xA1 ? 1 : before >= 0xA6 && !opened ? -2 : 0;
    if (k > 0 && before >= 0xA6) return kKanaPairs[(before - 0xA6) * 58 + (c - 0xA6)] - '3';
    if (c >= 0xDE) return -4;  // a voicing mark after no kana
    if (k == 0 && odd_start(c)) return -2;
    return kKanaWeight[c - 0xA6];
}

int kana_run_weight(const unsigned char* run, std::size_t n, bool& opened) {
    int w = 0;
    for (std::size_t k = 0; k < n; ++k) w += kana_weight_at(run, k, n, opened);
    return w;
}

// The Shift-JIS reading of a line that is EUC-JP too, a piece at a time: of the kanji only those
// of level 2 are left, which count for nothing (a name may have one), those of first byte 0x8F,
// and those of first byte 0x8E, which EUC-JP's half-width katakana make, one after another; runs
// of half-width katakana count by kana_run_weight, and EUC-JP kana read as half-width katakana
// broken by ｡ ､ ･ on every other byte. `euc_runs`, `short_runs`: the long and the short runs
// between ASCII bytes; `invalid`: set by a pair that CP932 does not assign, or a user-defined one.
struct SjisOfEucWalk {
    std::int64_t w = 0;
    std::int64_t euc_runs = 0;
    std::uint64_t short_runs = 0;
    bool invalid = false;
    unsigned lead = 0;  // a first byte whose second is still to come
    bool after_double = false;
    int eights = 0;  // kanji of first byte 0x8E just before
    bool opened = false;  // a ｢ earlier in the line
    // the half-width katakana under way: how many, the last five, how many of them are weighed
    std::size_t run = 0, weighed = 0, tail_n = 0;
    unsigned char tail[5] = {};
    bool run_after_double = false;

    void add(const unsigned char* p, const unsigned char* end) {
        while (p < end) {
            const unsigned b = *p++;
            if (lead) {
                double_byte(lead, b);
                lead = 0;
                continue;
            }
            if (run) {
                if (half_width(b)) {
                    push(b);
                    continue;
                }
                end_run(b >= 0x80);
            }
            if (b < 0x80) {
                after_double = false;
                eights = 0;
            } else if (!half_width(b)) {
                lead = b;
            } else {
                // a run that ends in this piece is weighed where it is; one that may go on, kept
                const unsigned char* run_end = p;
                while (run_end < end && half_width(*run_end)) ++run_end;
                run_after_double = after_double;
                if (run_end == end) {
                    push(b);
                    while (p < end) push(*p++);
                    return;
                }
                const std::size_t n = static_cast<std::size_t>(run_end - p) + 1;
                w += kana_run_weight(p - 1, n, opened);
                ended_run(n, *run_end >= 0x80);
                p = run_end;
            }
        }
    }
    void end() {
        if (lead) double_byte(lead, 0);
        lead = 0;
        if (!run) return;
        const bool opening = tail[tail_n - 1] == 0xA2;
        end_run(false);
        if (opening) w -= 2;  // ｢ that ends the line
    }

private:
    void double_byte(unsigned b, unsigned t) {
        if (!is_sjis_lead(static_cast<unsigned char>(b)) || !pair_assigned(b, t) || (b >= 0xF0 && b <= 0xF9)) {
            w -= 4;  // no text has them
            invalid = true;
        }
        // 自, 時, 実: one in sixteen kanji begins so; three in a row are what half-width katakana make
        else if (b == 0x8E) w += eights == 0 ? 1 : eights == 1 ? 0 : -3;
        else if (b < 0xE0) w += sjis_weight(b, t);  // 0x8F and three bytes of EUC-JP: 照
        eights = b == 0x8E ? eights + 1 : 0;
        after_double = true;
    }
    // The kana at k of the run, of which `n` are known: weighed by the five bytes around it.
    void weigh(std::size_t k, std::size_t n) {
        const std::size_t from = k < 2 ? k : 2;  // of those before it
        const std::size_t after = n - k < 3 ? n - k : 3;
        w += kana_weight_at(tail + (k - (run - tail_n)) - from, from, from + after, opened);
    }
    void push(unsigned b) {
        if (tail_n == sizeof tail) {
            std::memmove(tail, tail + 1, sizeof tail - 1);
            --tail_n;
        }
        tail[tail_n++] = static_cast<unsigned char>(b);
        ++run;
        if (run >= 3) weigh(weighed++, run);
    }
    void end_run(bool before_double) {
        for (; weighed < run; ++weighed) weigh(weighed, run);
        ended_run(run, before_double);
        run = weighed = tail_n = 0;
    }
    // A run of n half-width katakana, weighed.
    void ended_run(std::size_t n, bool before_double) {
        // every run between ASCII is of whole EUC-JP characters: half of Shift-JIS runs are not;
        // one half-width katakana beside a kanji of level 2 is what EUC-JP kanji read as
        if (run_after_double || before_double) w -= n == 1 ? 4 : 2;
        else if (n >= 4) ++euc_runs;
        else ++short_runs;  // a word of two kana is often all there is: it counts among several
        after_double = false;
        eights = 0;
    }
};

// EucTally's walk, a piece at a time, with the Shift-JIS reading beside it.
struct EucWalk {
    bool possible = true;
    std::uint64_t kana = 0;
    std::int64_t euc = 0;
    unsigned lead = 0;   // the first byte of a character whose others are still to come
    bool third = false;  // of 0x8F: its second came, its third is to come
    unsigned char run[64];  // a run of half-width katakana, 0x8E and a byte each
    std::size_t run_n = 0;
    bool opened = false;  // a 「 of half-width katakana earlier in the line
    unsigned before = 0;  // the last byte of the character before (0: none)
    // a kanji whose weight counts if a byte of 0x80 or above follows it
    bool kanji_waits = false;
    int kanji_weight = 0;
    // The hiragana of a word of them alone between ASCII bytes, where it is one kana said again
    // (せせ, しし) or begins with a small one (ぁいぇ): no Japanese word, and what EUC-KR's Korean
    // letters (ㅋㅋ, ㅇㅇ, ㄱㄴㄷ) read as. They are taken from the kana.
    std::uint64_t not_kana = 0;
    bool jamo = false;  // such a word under way
    bool jamo_same = true;
    unsigned jamo_first = 0;
    std::uint64_t jamo_bytes = 0;
    SjisOfEucWalk sjis;

    void add(const unsigned char* p, const unsigned char* end) {
        const unsigned char* const from = p;
        while (possible && lead && p < end) step(*p++);  // a character begun in the piece before
        // whole characters where they are; one that the piece's end cuts, a byte at a time
        while (possible && p < end) {
            const unsigned b = *p;
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (b < 0x80) {
                ascii(b);
                ++p;
                continue;
            }
            if (b == 0x8E) {
                if (left < 2) break;
                if (p[1] >= 0xA1 && p[1] <= 0xDF) {  // a half-width katakana
                    half_width_kana(p[1]);
                    p += 2;
                    continue;
                }
                end_kana();
                possible = false;
                break;
            }
            end_kana();
            if (b == 0x8F) {
                if (left < 3) break;
                // JIS X 0212; a Shift-JIS kanji of first byte 0x8F among half-width katakana reads so too
                possible = in_row(p[1]) && in_row(p[2]);
                if (possible) jis_x_0212(p[2]);
                p += 3;
                continue;
            }
            if (left < 2 || !in_row(b)) break;
            possible = in_row(p[1]);
            if (possible) two_bytes(b, p[1]);
            p += 2;
        }
        while (possible && p < end) step(*p++);
        if (possible) sjis.add(from, end);
    }
    void end() {
        if (possible && lead) {
            // a character cut short by the line's end
            if (lead == 0x8E) end_kana();
            possible = false;
        }
        if (!possible) return;
        end_kana();
        end_jamo();
        sjis.end();
    }
    // What the line adds to the file's tally.
    void into(EucTally& t) const {
        t.kana += kana;
        if (!possible) {
            t.possible = false;
            return;
        }
        t.kana -= not_kana;
        t.sjis += sjis.w;
        t.short_runs += sjis.short_runs;
        t.sjis_invalid = t.sjis_invalid || sjis.invalid;
        t.euc += euc + sjis.euc_runs;
    }

private:
    static bool in_row(unsigned b) { return b >= 0xA1 && b <= 0xFE; }
    void end_kana() {
        // a word of them, not the one or two that a Shift-JIS kanji of first byte 0x8E reads as
        if (run_n) euc += kana_run_weight(run, run_n, opened) + (run_n >= 3);
        if (run_n >= 3) kana += run_n;
        run_n = 0;
    }
    // What the characters before wait for: the first byte of the next one, or an ASCII byte.
    [[gnu::always_inline]] void next(unsigned b) {
        if (kanji_waits && b >= 0x80) euc += kanji_weight;
        kanji_waits = false;
        if (jamo && b >= 0x80 && b != 0xA4) jamo = false;
    }
    void end_jamo() {
        static constexpr unsigned char kSmall[] = {0xA1, 0xA3, 0xA5, 0xA7, 0xA9, 0xC3, 0xE3, 0xE5, 0xE7, 0xEE};
        const bool small = std::find(std::begin(kSmall), std::end(kSmall), jamo_first) != std::end(kSmall);
        if (jamo && ((jamo_same && jamo_bytes >= 4) || small)) not_kana += jamo_bytes / 2;
        jamo = false;
    }
    void ascii(unsigned b) {
        next(b);
        end_kana();
        end_jamo();
        before = b;
    }
    void half_width_kana(unsigned b) {
        next(0x8E);
        if (run_n == sizeof run) end_kana();
        run[run_n++] = static_cast<unsigned char>(b);
        before = b;
    }
    void jis_x_0212(unsigned last) {
        next(0x8F);
        before = last;
    }
    [[gnu::always_inline]] void two_bytes(unsigned b, unsigned c) {
        next(b);
        if (b == 0xA4) {
            if (jamo) {
                jamo_same = jamo_same && c == jamo_first;
                jamo_bytes += 2;
            } else if (before < 0x80) {
                jamo = true;
                jamo_same = true;
                jamo_first = c;
                jamo_bytes = 2;
            }
        }
        // a kanji of bytes 0xA1..0xDF reads as two half-width katakana, weighed as those
        if (b == 0xA4 || b == 0xA5 || b == 0xA1 || b > 0xDF || c > 0xDF) {
            euc += euc_weight(b, kana);
        } else if (b >= 0xB0 && b <= 0xCF) {
            // and as a kanji of words, where it is one of a word of them: one alone between ASCII
            // bytes is what a word of two half-width katakana often is
            kanji_weight = kKanji[(b - 0xB0) * 63 + (c - 0xA1)] - '0';
            if (before >= 0x80) euc += kanji_weight;
            else kanji_waits = true;
        } else if (b >= 0xA6 && b <= 0xA8) {
            --euc;  // Greek, Cyrillic and box drawing, which Japanese text seldom has: ｦ and ｧ of Shift-JIS
        }
        before = c;
    }
    void step(unsigned b) {
        if (!lead) {
            if (b < 0x80) {
                ascii(b);
                return;
            }
            if (b != 0x8E) end_kana();
            if (b == 0x8E || b == 0x8F || in_row(b)) lead = b;
            else possible = false;
            return;
        }
        const unsigned first = lead;
        if (first == 0x8E) {
            lead = 0;
            if (b >= 0xA1 && b <= 0xDF) {
                half_width_kana(b);
                return;
            }
            end_kana();
            possible = false;
            return;
        }
        if (!in_row(b)) {
            possible = false;
            return;
        }
        if (first == 0x8F && !third) {
            third = true;
            return;
        }
        lead = 0;
        if (first == 0x8F) {
            third = false;
            jis_x_0212(b);
            return;
        }
        two_bytes(first, b);
    }
};

}  // namespace

void add_euc(std::string_view line, EucTally& t) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    EucWalk walk;
    walk.add(p, p + line.size());
    walk.end();
    walk.into(t);
}

namespace {

// Whether a line that begins with the bytes b, next begins with a Shift-JIS character; a
// user-defined one (0xF0..0xF9) is what Latin-1's ñ and ò begin.
bool sjis_double(unsigned b, unsigned next) {
    return is_sjis_lead(static_cast<unsigned char>(b)) && (b < 0xF0 || b > 0xF9) && pair_assigned(b, next);
}

}  // namespace

// All that a line's tallies take from it, gathered a piece at a time.
struct LineEvidence {
    unsigned char first[2] = {};  // its first high byte and the one after it
    std::size_t first_n = 0;
    Utf8Walk utf8;
    bool cp932_on = true;  // what follows may be asked of the line
    Cp932Walk cp932;
    bool user_defined = false;  // a byte 0xF0..0xF9, which begins a user-defined character of CP932
    SjisWalk sjis;
    bool euc_on = false;  // the file may still be EUC-JP
    EucWalk euc;
};

namespace {

// What UTF-8 of two-byte characters tells of Latin text: Utf8Walk's glued letters and signs.
struct Letters {
    std::uint64_t glued;
    bool latin;
};

// What the tallies ask of a line given in pieces: its walks have taken all of it.
struct PiecedLine {
    LineEvidence& e;

    unsigned first() const { return e.first_n > 0 ? e.first[0] : 0; }
    unsigned second() const { return e.first_n > 1 ? e.first[1] : 0; }
    Utf8Kind utf8_kind() const { return e.utf8.kind; }
    bool cp932_valid() const { return e.cp932.end(); }
    bool user_defined() const { return e.user_defined; }
    Letters letters() const { return {e.utf8.glued, e.utf8.latin}; }
    TwoReadings readings() const {
        TwoReadings r;
        r.utf8 = e.utf8.utf8;
        r.sjis = e.sjis.sjis;
        r.wide = e.utf8.wide;
        return r;
    }
    void euc(EucTally& t) const {
        if (e.euc_on) e.euc.into(t);
    }
};

// The same of a line given whole, each found only when asked: most lines need one walk or none.
struct WholeLine {
    std::string_view text;  // from its first byte of 0x80 or above
    unsigned before;
    Encoding* encoding;
    std::unique_ptr<signed char[]>* weights;

    unsigned first() const { return static_cast<unsigned char>(text[0]); }
    unsigned second() const { return text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0; }
    Utf8Kind utf8_kind() const { return telka::utf8_kind(text); }
    bool cp932_valid() const { return telka::cp932_valid(text); }
    bool user_defined() const {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0xF0 && b <= 0xF9;
        });
    }
    // asked of a line of two-byte UTF-8 alone
    Letters letters() const {
        const Utf8Walk u = walk(false);
        return {u.glued, u.latin};
    }
    TwoReadings readings() const {
        Utf8Walk u = walk(true);
        SjisWalk sjis;
        sjis.add(begin(), end());
        sjis.end();
        TwoReadings r;
        r.utf8 = u.utf8;
        r.sjis = sjis.sjis;
        r.wide = u.wide;
        return r;
    }
    void euc(EucTally& t) const {
        if (t.possible) add_euc(text, t);
    }

private:
    const unsigned char* begin() const { return reinterpret_cast<const unsigned char*>(text.data()); }
    const unsigned char* end() const { return begin() + text.size(); }
    Utf8Walk walk(bool readings) const {
        Utf8Walk u;
        u.weights = weights;
        u.encoding = encoding;
        u.readings = readings;
        u.before = before;
        u.add(begin(), end());
        u.end();
        return u;
    }
};

}  // namespace

EncodingJudge::EncodingJudge(Encoding& encoding) : encoding_(&encoding) {}
EncodingJudge::~EncodingJudge() = default;
EncodingJudge::EncodingJudge(EncodingJudge&&) noexcept = default;

void EncodingJudge::high_line(std::string_view line, std::size_t at, std::uint64_t line_no) {
    const WholeLine whole{line.substr(at), at > 0 ? static_cast<unsigned char>(line[at - 1]) : 0u, encoding_, &weights_};
    tally(whole, line_no);
}

void EncodingJudge::begin_line(char before) {
    if (!line_) line_ = std::make_unique<LineEvidence>();
    // each walk afresh, field by field: a line costs no more than its bytes
    LineEvidence& e = *line_;
    e.first_n = 0;
    Utf8Walk& u = e.utf8;
    u.weights = &weights_;
    u.encoding = encoding_;
    u.kind = Utf8Kind::ascii;
    u.got = 0;
    u.readings = true;
    u.utf8 = 0;
    u.wide = 0;
    u.pending = 0;
    u.after_wide = false;
    u.before = static_cast<unsigned char>(before);
    u.glued = 0;
    u.glued_waits = false;
    u.latin = false;
    u.latin_waits = 0;
    e.cp932_on = true;
    e.cp932.valid = true;
    e.cp932.lead = 0;
    e.user_defined = false;
    e.sjis.sjis = 0;
    e.sjis.lead = 0;
    e.sjis.after_double = false;
    e.sjis.run = 0;
    e.euc_on = euc_.possible;
    if (!e.euc_on) return;
    EucWalk& w = e.euc;
    w.possible = true;
    w.kana = 0;
    w.euc = 0;
    w.lead = 0;
    w.third = false;
    w.run_n = 0;
    w.opened = false;
    w.before = 0;
    w.kanji_waits = false;
    w.not_kana = 0;
    w.jamo = false;
    SjisOfEucWalk& r = w.sjis;
    r.w = r.euc_runs = 0;
    r.short_runs = 0;
    r.invalid = false;
    r.lead = 0;
    r.after_double = false;
    r.eights = 0;
    r.opened = false;
    r.run = r.weighed = r.tail_n = 0;
}

void EncodingJudge::add_piece(std::string_view piece) {
    LineEvidence& e = *line_;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = p + piece.size();
    for (const unsigned char* q = p; e.first_n < 2 && q < end; ++q) e.first[e.first_n++] = *q;
    // a line whose first high byte begins no UTF-8 (every Shift-JIS kana, punctuation mark and
    // common kanji) is no UTF-8, whatever follows; and UTF-8's readings are of valid CP932 alone
    if (e.first_n > 0 && (e.first[0] < 0xC2 || e.first[0] > 0xF4 || (e.first_n > 1 && (e.first[1] & 0xC0) != 0x80)))
        e.utf8.kind = Utf8Kind::invalid;
    e.utf8.readings = e.cp932.valid;
    e.utf8.add(p, end);
    // whether a line that is no UTF-8 is CP932 is asked only until the file has a Shift-JIS line,
    // and never of one that begins with a Shift-JIS character: most lines that begin as UTF-8
    // and are none stop here
    if (e.cp932_on && e.first_n == 2 && e.utf8.kind == Utf8Kind::invalid)
        e.cp932_on = !sjis_double_ && !first_not_sjis_ && !sjis_line_ && !sjis_double(e.first[0], e.first[1]);
    if (e.cp932_on) {
        e.cp932.add(p, end);
        // asked only of valid CP932
        for (const unsigned char* q = p; e.cp932.valid && !e.user_defined && q < end; ++q)
            e.user_defined = *q >= 0xF0 && *q <= 0xF9;
    }
    if (e.utf8.kind != Utf8Kind::invalid && e.cp932.valid) e.sjis.add(p, end);
    if (e.euc_on) e.euc.add(p, end);
}

void EncodingJudge::end_line(std::uint64_t line_no) {
    LineEvidence& e = *line_;
    e.utf8.end();
    e.sjis.end();
    if (e.euc_on) e.euc.end();
    tally(PiecedLine{e}, line_no);
}

template <class Line>
void EncodingJudge::tally(const Line& line, std::uint64_t line_no) {
    if (!first_high_) first_high_ = line_no;
    // most Shift-JIS lines fail at once: their first bytes 0x81..0x9F never begin UTF-8
    const unsigned b = line.first();
    const unsigned next = line.second();
    const Utf8Kind kind = b >= 0xC2 && b <= 0xF4 && next >= 0x80 && next <= 0xBF ? line.utf8_kind() : Utf8Kind::invalid;
    const bool utf8 = kind == Utf8Kind::wide;
    if (kind == Utf8Kind::invalid && !first_not_utf8_) first_not_utf8_ = line_no;
    if (kind == Utf8Kind::invalid && !sjis_double_) {
        sjis_double_ = sjis_double(b, next);
        if (!sjis_double_ && !first_not_sjis_ && !sjis_line_) {
            if (!line.cp932_valid() || line.user_defined()) first_not_sjis_ = line_no;
            else sjis_line_ = true;  // half-width katakana: Shift-JIS enough to look no further
        }
    }
    if (kind == Utf8Kind::two_byte) {
        const Letters letters = line.letters();
        glued_letters_ += letters.glued;
        // a combining mark or a rare letter alone is what EUC-JP kanji and half-width katakana make
        if (!first_two_byte_ && (letters.glued || letters.latin)) first_two_byte_ = line_no;
        if (!first_two_byte_kind1_) first_two_byte_kind1_ = line_no;
    }
    // only a line of UTF-8 tells that Shift-JIS cannot read the file: one that is neither (a
    // stray byte) says nothing, and looking at every Shift-JIS line would cost the most of them
    if (kind == Utf8Kind::two_byte || kind == Utf8Kind::wide) {
        const bool valid = line.cp932_valid();
        if (!valid && !first_not_cp932_) first_not_cp932_ = line_no;
        if (utf8) {
            if (!first_utf8_) first_utf8_ = line_no;
            bool plausible = !valid;
            if (valid) {
                const TwoReadings here = line.readings();
                plausible = utf8_line_stands_out(here);
                readings_.utf8 += here.utf8;
                readings_.sjis += here.sjis;
            }
            if (plausible && !first_plausible_utf8_) first_plausible_utf8_ = line_no;
        }
    }
    line.euc(euc_);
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
