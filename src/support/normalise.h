// The two normalisations every line passes before it is compared with anything.
#pragma once

#include <string>

namespace telka {

// Shift-JIS first bytes: the byte after one of these is part of the same character.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// Upper-cases ASCII letters in place, stepping over both bytes of each double-byte character.
void text_upper(std::string& s);

// Drops trailing bytes of code 0x20 or less (blanks, tabs, CR, LF, NUL and other controls).
void text_rtrim(std::string& s);

}  // namespace telka
