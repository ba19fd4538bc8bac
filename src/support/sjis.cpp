#include "support/sjis.h"

namespace telka {

void text_upper(std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (is_sjis_lead(b)) {
            ++i;  // the second byte is never a letter of its own
        } else if (b >= 'a' && b <= 'z') {
            s[i] = static_cast<char>(b - 0x20);
        }
    }
}

std::array<char, 2> text_upper_first2(std::string_view s) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    std::array<char, 2> first{'\0', '\0'};
    if (s.empty()) return first;
    bool lead = is_sjis_lead(static_cast<unsigned char>(s[0]));
    first[0] = upper(s[0]);  // a first byte is never a letter
    if (s.size() > 1) first[1] = lead ? s[1] : upper(s[1]);
    return first;
}

std::size_t after_last_separator(std::string_view path, bool sjis) {
    std::size_t p = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // only a real second byte belongs to the character: "d\x81/" ends in a separator
        if (sjis && is_sjis_lead(static_cast<unsigned char>(path[i])) && i + 1 < path.size() &&
            is_sjis_trail(static_cast<unsigned char>(path[i + 1]))) {
            ++i;
            continue;
        }
        if (path[i] == ':' || path[i] == '\\' || path[i] == '/') p = i + 1;
    }
    return p;
}

bool utf8_multibyte(std::string_view text) { return utf8_kind(text) > 0; }

int utf8_kind(std::string_view text) {
    bool multibyte = false;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size() || (len == 2 && b < 0xC2)) return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        multibyte |= len > 1;
        i += len;
    }
    return multibyte ? 1 : 0;
}

}  // namespace telka
