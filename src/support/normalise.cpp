#include "support/normalise.h"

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

void text_rtrim(std::string& s) { s.resize(text_rtrim_view(s).size()); }

std::array<char, 2> text_upper_first2(std::string_view s) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    std::array<char, 2> first{'\0', '\0'};
    if (s.empty()) return first;
    bool lead = is_sjis_lead(static_cast<unsigned char>(s[0]));
    first[0] = upper(s[0]);  // a first byte is never a letter
    if (s.size() > 1) first[1] = lead ? s[1] : upper(s[1]);
    return first;
}

}  // namespace telka
