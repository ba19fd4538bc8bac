// The two normalisations every line passes before it is compared with anything.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace telka {

// Shift-JIS first bytes: the byte after one of these is part of the same character.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// Upper-cases ASCII letters in place, stepping over both bytes of each double-byte character.
void text_upper(std::string& s);

// Drops trailing bytes of code 0x20 or less (blanks, tabs, CR, LF, NUL and other controls).
void text_rtrim(std::string& s);
inline std::string_view text_rtrim_view(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) --n;
    return s.substr(0, n);
}

// The first two bytes as text_upper leaves them, without copying the line.
std::array<char, 2> text_upper_first2(std::string_view s);

}  // namespace telka
