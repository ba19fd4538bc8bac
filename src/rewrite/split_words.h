// Cuts a command line into its ";"-separated fields.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace telka {

// Field `field` (1..15) of the line, as a view; field 1 is the command. Nothing is trimmed, and
// a missing field is empty; the fields after it are not cut.
std::string_view msg_split_word(std::string_view line, int field);

// The same for a line that may be read 16 bytes past its end (LineReader::whole_lines): its
// ";"s found 16 bytes at a time, inline, as the scan asks it of every command line.
inline std::string_view msg_split_word_padded(std::string_view line, int field) {
#if defined(__SSE2__)
    const char* const p = line.data();
    const std::size_t n = line.size();
    const __m128i semicolon = _mm_set1_epi8(';');
    int k = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; i += 16) {
        auto m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), semicolon)));
        if (n - i < 16) m &= (1u << (n - i)) - 1;
        for (; m; m &= m - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(m));
            if (k == field) return line.substr(start, at - start);
            ++k;
            start = at + 1;
        }
    }
    return k == field ? line.substr(start) : std::string_view();
#else
    return msg_split_word(line, field);
#endif
}

}  // namespace telka
