// Shift-JIS text as the program reads it: which bytes begin a double-byte character, the two
// normalisations every line passes before it is compared with anything, where a path's folder
// ends, and how a UTF-8 text is told from it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace telka {

// Shift-JIS first bytes (code page 932's): the byte after one of these is part of the same
// character. Every other byte is a character of its own.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The upper-casing's own, wider rule: 0x80 and 0xFD..0xFF, which code page 932 does not use as
// first bytes, are stepped over with the byte after them too. Keywords and names of stored
// configurations have always compared by it, so it stays.
constexpr bool is_upper_lead(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }
// A byte that can be the second of a double-byte character.
constexpr bool is_sjis_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Upper-cases ASCII letters in place, stepping over both bytes of each double-byte character
// (by is_upper_lead).
void text_upper(std::string& s);

// Without its trailing bytes of code 0x20 or less (blanks, tabs, CR, LF, NUL and other controls).
inline std::string_view text_rtrim_view(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) --n;
    return s.substr(0, n);
}

// The first two bytes as text_upper leaves them, without copying the line. Inline: the scan
// asks it of every line that may be a command.
inline std::array<char, 2> text_upper_first2(std::string_view s) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    std::array<char, 2> first{'\0', '\0'};
    if (s.empty()) return first;
    bool lead = is_upper_lead(static_cast<unsigned char>(s[0]));
    first[0] = upper(s[0]);  // a first byte is never a letter
    if (s.size() > 1) first[1] = lead ? s[1] : upper(s[1]);
    return first;
}

// The position after the last "\\", "/" or drive ":" of a path, 0 when it has none. The second
// byte of a double-byte character is never one, though "表" ends in 0x5C; with sjis false (a
// name typed in UTF-8) the path is read byte by byte, as no byte of UTF-8 beyond ASCII is one.
std::size_t after_last_separator(std::string_view path, bool sjis = true);

// What a text is as UTF-8. A short Shift-JIS text is often valid UTF-8 of any kind by accident
// (爛々 is `wide`): a file's encoding is judged by all of it (encoding_guess.h), never by this.
enum class Utf8Kind {
    invalid,   // not valid UTF-8 (overlong forms and surrogates included)
    ascii,     // ASCII only
    two_byte,  // valid, beyond ASCII in two-byte sequences only (Latin, Greek, Cyrillic letters)
    wide,      // valid, with a sequence of three or four bytes, as every kana and kanji is
};
Utf8Kind utf8_kind(std::string_view text);
// What a byte of 0x80 or above leads in UTF-8: its sequence's length (0: it leads none) and the
// range of the byte after it, which leaves out overlong forms, surrogates and anything beyond
// U+10FFFF.
struct Utf8Lead {
    unsigned len = 0;
    unsigned low = 0x80, high = 0xBF;
};
constexpr Utf8Lead utf8_lead(unsigned b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80u, 0xBFu};
    if (b >= 0xE0 && b <= 0xEF) return {3, b == 0xE0 ? 0xA0u : 0x80u, b == 0xED ? 0x9Fu : 0xBFu};
    if (b >= 0xF0 && b <= 0xF4) return {4, b == 0xF0 ? 0x90u : 0x80u, b == 0xF4 ? 0x8Fu : 0xBFu};
    return {};
}
// Valid UTF-8 with at least one character beyond ASCII: how a name typed in UTF-8 is told.
bool utf8_multibyte(std::string_view text);

}  // namespace telka
