/*
 * Recognises body lines that are almost the marker. The constructor splits the marker into leading
 * blanks, core characters and trailing blanks, and fills a bit table with the byte pairs that a
 * near line can begin with. The scan asks that table first and calls check() only for lines that
 * pass. Both sides read characters through char_at(), so they must go on sharing its keys. The
 * blanks are kept as views: the marker's text must outlive the object.
 */
#include "rewrite/near_marker.h"

#include "text/sjis.h"

namespace telka {

namespace {

// The ASCII character that a Shift-JIS full-width form stands for, or -1.
int ascii_of_wide(unsigned char lead, unsigned char trail) {
    if (lead == 0x82) {
        // The trail byte's offset in its run gives the character: 0x82 0x83 is 'a' + 2, 'c'.
        if (trail >= 0x4F && trail <= 0x58) return '0' + (trail - 0x4F);
        if (trail >= 0x60 && trail <= 0x79) return 'A' + (trail - 0x60);
        if (trail >= 0x81 && trail <= 0x9A) return 'a' + (trail - 0x81);
        return -1;
    }
    if (lead == 0xFA) return trail == 0x56 ? '\'' : trail == 0x57 ? '"' : -1;
    if (lead != 0x81) return -1;
    switch (trail) {
    case 0x40: return ' ';
    case 0x43: return ',';
    case 0x44: return '.';
    case 0x46: return ':';
    case 0x47: return ';';
    case 0x48: return '?';
    case 0x49: return '!';
    case 0x4D: return '`';
    case 0x4F: return '^';
    case 0x50: return '~';
    case 0x51: return '_';
    case 0x5E: return '/';
    case 0x5F: return '\\';
    case 0x60: return '~';
    case 0x62: return '|';
    case 0x69: return '(';
    case 0x6A: return ')';
    case 0x6D: return '[';
    case 0x6E: return ']';
    case 0x6F: return '{';
    case 0x70: return '}';
    case 0x7B: return '+';
    case 0x7C: return '-';
    case 0x81: return '=';
    case 0x83: return '<';
    case 0x84: return '>';
    case 0x90: return '$';
    case 0x93: return '%';
    case 0x94: return '#';
    case 0x95: return '&';
    case 0x96: return '*';
    case 0x97: return '@';
    default: return -1;
    }
}

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

}  // namespace

NearMarker::Char NearMarker::char_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // A lead byte that ends the text counts as one byte, so size never steps past the end.
    if (is_sjis_lead(b) && i + 1 < s.size()) {
        const auto t = static_cast<unsigned char>(s[i + 1]);
        const int ascii = ascii_of_wide(b, t);
        // The bit 0x10000 keeps a double-byte character without an ASCII form apart from single
        // bytes: 0x81 0x41 gets key 0x18141, while 0x82 0x81 gets 'A' with ascii 'a'.
        return {ascii >= 0 ? upper(ascii) : 0x10000 | (b << 8) | t, ascii, true, 2};
    }
    const int ascii = b < 0x80 ? b : -1;
    return {b < 0x80 ? upper(b) : b, ascii, false, 1};
}

std::size_t NearMarker::blank_at(std::string_view s, std::size_t i) {
    if (s[i] == ' ' || s[i] == '\t') return 1;
    // substr() shortens at the end of the text, so a lone 0x81 there is no blank.
    return s.substr(i, 2) == "\x81\x40" ? 2 : 0;
}

NearMarker::NearMarker(std::string_view marker) {
    std::size_t i = 0;
    while (i < marker.size() && blank_at(marker, i)) i += blank_at(marker, i);
    before_ = marker.substr(0, i);
    std::size_t core_end = i;
    while (i < marker.size()) {
        const std::size_t blank = blank_at(marker, i);
        // Stepping by whole characters keeps a trail byte from being taken for the start of a
        // blank.
        i += blank ? blank : char_at(marker, i).size;
        // Moves only past non-blanks, so blanks inside the marker stay in the core and must match
        // there.
        if (!blank) core_end = i;
    }
    after_ = marker.substr(core_end);
    for (i = before_.size(); i < core_end; i += core_.back().size) core_.push_back(char_at(marker, i));
    if (core_.empty()) return;
    auto allow_all = [this](unsigned first) {
        for (unsigned second = 0; second < 256; ++second) allow(first, second);
    };
    // blanks, for may_begin(); may_be() looks past them
    allow_all(' ');
    allow_all('\t');
    allow(0x81, 0x40);
    const int key = core_.front().key;
    if (key & 0x10000) {  // a double-byte character with no ASCII form: itself
        allow((key >> 8) & 0xFF, key & 0xFF);
        return;
    }
    if (!is_sjis_lead(static_cast<unsigned char>(key))) allow_all(static_cast<unsigned>(key));
    else allow(static_cast<unsigned>(key), 0);  // a first byte that ends its line
    // The key is upper-cased, so a line beginning with the small letter needs its own entries.
    if (key >= 'A' && key <= 'Z') allow_all(static_cast<unsigned>(key + 0x20));
    // the full-width forms of ASCII
    for (const unsigned lead : {0x81u, 0x82u, 0xFAu})
        for (unsigned t = 0x40; t <= 0xFC; ++t) {
            const char two[2] = {static_cast<char>(lead), static_cast<char>(t)};
            // For key 'A' this admits 0x82 0x60 and 0x82 0x81, the full-width capital and small
            // letter.
            if (char_at({two, 2}, 0).key == key) allow(lead, t);
        }
}

// With marker "AB", a line of one space, full-width "a" and "B" gives before 1 and differences 8 |
// 2 | 1 = 11. The caller fills miss.line.
bool NearMarker::check(std::string_view line, NearMiss& miss) const {
    if (core_.empty()) return false;
    std::size_t i = 0;
    int before = 0;
    while (i < line.size()) {
        const std::size_t blank = blank_at(line, i);
        if (!blank) break;
        i += blank;
        ++before;
    }
    const std::size_t core_begin = i;
    unsigned differences = 0;
    for (const Char& m : core_) {
        if (i >= line.size()) return false;
        const Char c = char_at(line, i);
        if (c.key != m.key) return false;
        if (c.wide != m.wide) differences |= c.wide ? NearMiss::full_width : NearMiss::half_width;
        // Equal keys with different ascii values can only be the two cases of one letter.
        if (c.ascii != m.ascii) differences |= NearMiss::letter_case;
        i += c.size;
    }
    const std::size_t core_end = i;
    int after = 0;
    while (i < line.size()) {
        if (static_cast<unsigned char>(line[i]) <= 0x20) {
            // ASCII blanks and control bytes are passed over uncounted; `after` counts ideographic
            // spaces alone.
            ++i;
        } else if (line.substr(i, 2) == "\x81\x40") {
            i += 2;
            ++after;
        } else {
            return false;
        }
    }
    const std::string_view line_before = line.substr(0, core_begin), line_after = line.substr(core_end);
    // Compared as bytes, so a tab in place of the marker's space is a difference too.
    if (line_before != before_) {
        differences |= before_.empty() ? NearMiss::blanks_before : NearMiss::other_blanks_before;
        miss.before = before;
    }
    if (line_after != after_) {
        differences |= after_.empty() ? NearMiss::spaces_after : NearMiss::other_blanks_after;
        miss.after = after;
    }
    if (!differences) return false;  // the marker itself
    miss.text = line;
    miss.differences = differences;
    return true;
}

}  // namespace telka
