// Byte-string operations the rest of the program is written in. Texts are 8-bit bytes;
// positions are 1-based and every count is in bytes, so a double-byte character counts as two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telka {

// 1-based position of the first occurrence of t in s; 0 when absent or when t is empty.
std::size_t text_instr(std::string_view s, std::string_view t);

// Up to n bytes from position p; a negative n, or one running past the end, means "to the end".
std::string text_mid(std::string_view s, std::size_t p, std::ptrdiff_t n);
std::string text_left(std::string_view s, std::size_t n);

// Decimal, "&H" hexadecimal or "&O" octal, read up to the first byte that is not a digit.
std::int16_t text_val(std::string_view s);

}  // namespace telka
