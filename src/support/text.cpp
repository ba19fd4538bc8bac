#include "support/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace telka {

int text_compare(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int text_asc(std::string_view s) {
    return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

std::string text_chr(int c) {
    char byte = static_cast<char>(c & 0xFF);
    return byte == '\0' ? std::string() : std::string(1, byte);
}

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

std::string text_right(std::string_view s, std::size_t n) {
    if (n >= s.size()) return std::string(s);
    return std::string(s.substr(s.size() - n));
}

void text_mid_assign(std::string& d, std::size_t o, std::ptrdiff_t n, std::string_view r) {
    std::size_t count = (n < 0 || static_cast<std::size_t>(n) > r.size()) ? r.size() : static_cast<std::size_t>(n);
    if (o >= d.size()) return;
    if (o + count > d.size()) count = d.size() - o;
    d.replace(o, count, r.substr(0, count));
}

namespace {

std::string printf_text(const char* format, int digits, double x) {
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, format, digits, x);
    return std::string(buf, n < 0 ? 0 : static_cast<std::size_t>(n));
}

// Positional form carrying `significant` digits in all; the old field width only added blanks.
std::string fixed_form(double magnitude, int significant) {
    int d = significant;
    if (magnitude >= 1) {
        int k = 0;
        for (double q = magnitude; q >= 1; q /= 10) ++k;
        d = significant - k;
    }
    if (d < 0) d = 0;
    std::string text = printf_text("%.*f", d, magnitude);
    std::size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

std::string text_format_number(double x, NumberKind kind) {
    bool negative = x < 0;
    double magnitude = negative ? -x : x;
    std::string digits;
    switch (kind) {
    case NumberKind::integer: {
        double t = std::trunc(x + 0.5);
        if (t > 32767) t = 32767;
        if (t < -32768) t = -32768;
        return std::to_string(static_cast<std::int16_t>(t));
    }
    case NumberKind::single_precision:
        if (magnitude > 0.01 && magnitude < 1e6) digits = fixed_form(magnitude, 6);
        else if (magnitude < 1e-38) return "0";
        else digits = printf_text("%.*e", 6, magnitude);
        break;
    case NumberKind::double_precision:
        if (magnitude > 1e-12 && magnitude < 1e16) digits = fixed_form(magnitude, 15);
        else if (magnitude < 1e-300) return "0";
        else digits = printf_text("%18.*e", 15, magnitude);
        break;
    }
    return negative ? "-" + digits : digits;
}

std::string text_str(double x) {
    std::string digits = text_format_number(x, NumberKind::double_precision);
    return std::signbit(x) && x != 0 ? digits : " " + digits;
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
