#include "text/sjis.h"

#include <algorithm>

namespace telka {

void text_upper(std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (is_upper_lead(b)) {
            ++i;  // the second byte is never a letter of its own
        } else if (b >= 'a' && b <= 'z') {
            s[i] = static_cast<char>(b - 0x20);
        }
    }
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

bool utf8_multibyte(std::string_view text) {
    const Utf8Kind kind = utf8_kind(text);
    return kind == Utf8Kind::two_byte || kind == Utf8Kind::wide;
}

Utf8Kind utf8_kind(std::string_view text) {
    Utf8Kind kind = Utf8Kind::ascii;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead lead = utf8_lead(b);
        const std::size_t len = lead.len;
        if (len == 0 || i + len > text.size()) return Utf8Kind::invalid;
        auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < lead.low || second > lead.high) return Utf8Kind::invalid;
        for (std::size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return Utf8Kind::invalid;
        if (len > 2) kind = Utf8Kind::wide;
        else if (kind == Utf8Kind::ascii) kind = Utf8Kind::two_byte;
        i += len;
    }
    return kind;
}

}  // namespace telka
