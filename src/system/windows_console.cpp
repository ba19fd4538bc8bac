/*
 * Rewrites a wide string character by character, replacing each C1 or bidirectional control with
 * backslashed octal bytes and passing everything else through unchanged.
 */
#include "system/windows_console.h"

#include <cstddef>

namespace telka::windows {

std::wstring console_safe(std::wstring w) {
    auto control = [](wchar_t c) {
        return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069);
    };
    std::wstring out;
    for (wchar_t c : w) {
        if (!control(c)) {
            out += c;
            continue;
        }
        const auto u = static_cast<unsigned>(c);
        // U+0085 gives C2 85, written \302\205, and the loop leaves the third entry unused; U+202E
        // gives E2 80 AE, written \342\200\256.
        const unsigned bytes[3] = {u < 0x800 ? 0xC0 | u >> 6 : 0xE0 | u >> 12, u < 0x800 ? 0x80 | (u & 0x3F) : 0x80 | (u >> 6 & 0x3F),
                                   0x80 | (u & 0x3F)};
        for (std::size_t i = 0; i < (u < 0x800 ? 2u : 3u); ++i) {
            out += L'\\';
            for (int shift = 6; shift >= 0; shift -= 3) out += static_cast<wchar_t>(L'0' + (bytes[i] >> shift & 7));
        }
    }
    return out;
}

}  // namespace telka::windows
