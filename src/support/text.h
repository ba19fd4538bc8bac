// Byte-string operations the rest of the program is written in. Texts are 8-bit bytes;
// positions are 1-based and every count is in bytes, so a double-byte character counts as two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telka {

// 0 when equal, else -1 or 1 by the first differing byte taken as unsigned.
int text_compare(std::string_view a, std::string_view b);

// The first byte as 0..255; 0 for the empty text.
int text_asc(std::string_view s);

// The one-byte text of the low 8 bits of c; empty for a zero byte.
std::string text_chr(int c);

// 1-based position of the first occurrence of t in s; 0 when absent or when t is empty.
std::size_t text_instr(std::string_view s, std::string_view t);

// Up to n bytes from position p; a negative n, or one running past the end, means "to the end".
std::string text_mid(std::string_view s, std::size_t p, std::ptrdiff_t n);
std::string text_left(std::string_view s, std::size_t n);
std::string text_right(std::string_view s, std::size_t n);

// Overwrites bytes of d from 0-based offset o with up to n bytes of r; d keeps its length.
void text_mid_assign(std::string& d, std::size_t o, std::ptrdiff_t n, std::string_view r);

enum class NumberKind { integer, single_precision, double_precision };

std::string text_format_number(double x, NumberKind kind);

// The decimal text of x with a leading blank when x is not negative.
std::string text_str(double x);

// Decimal, "&H" hexadecimal or "&O" octal, read up to the first byte that is not a digit.
std::int16_t text_val(std::string_view s);

}  // namespace telka
