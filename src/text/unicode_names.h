// Windows names beyond Shift-JIS. The program works on names as Shift-JIS bytes, the encoding of
// the name rules and of TELKA.CFG; a character of a Windows name that Shift-JIS cannot hold (the
// u of "Müller") is carried in them as 0xFF and six upper-case hex digits of its code point. No
// Shift-JIS text holds 0xFF, the digits are unchanged by upper-casing, and no byte of them is a
// path separator, so such a folder or name is used as it is, and only a profile needs Shift-JIS.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telka {

inline constexpr unsigned char kUnicodeMark = 0xFF;
inline constexpr std::size_t kUnicodeEscapeLength = 7;

// The escape of one code point.
std::string unicode_escape(char32_t c);
// The code point of an escape at `at`, or 0 when none begins there.
char32_t unicode_escape_at(std::string_view text, std::size_t at);
// True when the text holds a character that Shift-JIS cannot hold.
bool holds_unicode_escape(std::string_view text);

}  // namespace telka
