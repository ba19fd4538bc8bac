#include "text/text.h"

#include <cstring>

namespace telka {

std::size_t text_instr(std::string_view s, std::string_view t) {
    if (s.empty() || t.empty()) return 0;
    std::size_t at = s.find(t);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string text_mid(std::string_view s, std::size_t p, std::ptrdiff_t n) {
    std::size_t len = s.size();
    if (p < 1 || p > len) return {};
    std::size_t rest = len - p + 1;
    std::size_t count = (n < 0 || static_cast<std::size_t>(n) > rest) ? rest : static_cast<std::size_t>(n);
    return std::string(s.substr(p - 1, count));
}

std::string text_left(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n < s.size() ? n : s.size()));
}

std::int16_t text_val(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    int base = 10;
    bool negative = false;
    if (i < s.size() && s[i] == '&') {
        ++i;
        if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
            base = 16;
            ++i;
        } else {
            base = 8;
            if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) ++i;
        }
    } else {
        while (i < s.size() && std::strchr("\t\n\v\f\r ", s[i]) && s[i] != '\0') ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    }
    long value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0xFFFFF) value &= 0xFFFF;  // only the low 16 bits survive anyway
    }
    if (negative) value = -value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace telka
