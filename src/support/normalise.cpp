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

void text_rtrim(std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) --n;
    s.resize(n);
}

}  // namespace telka
