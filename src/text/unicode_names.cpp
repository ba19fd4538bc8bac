#include "text/unicode_names.h"

namespace telka {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string unicode_escape(char32_t c) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(1, static_cast<char>(kUnicodeMark));
    for (int shift = 20; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    return out;
}

char32_t unicode_escape_at(std::string_view text, std::size_t at) {
    if (at + kUnicodeEscapeLength > text.size() || static_cast<unsigned char>(text[at]) != kUnicodeMark) return 0;
    char32_t c = 0;
    for (std::size_t i = 1; i < kUnicodeEscapeLength; ++i) {
        int v = hex_value(text[at + i]);
        if (v < 0) return 0;
        c = c << 4 | static_cast<char32_t>(v);
    }
    return c <= 0x10FFFF ? c : 0;
}

bool holds_unicode_escape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (unicode_escape_at(text, i)) return true;
    return false;
}

}  // namespace telka
