// The byte searches that every line of a message file goes through, 16 bytes at a time where
// the processor has SSE2: line ends, and bytes of 0x80 or above (text that may be UTF-8). The
// reader walks a file line by line with them and the scanner whole lines at once; kept side by
// side, since both walks must find the same line ends and the same lines that may be UTF-8.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace telka::byte_search {

// The offset of the first CR or LF in p[0..n), or n: one pass instead of a search for each.
inline std::size_t find_cr_or_lf(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n') return i;
    return n;
}

// Bytes that may be read past the end of whole_lines(): its buffer is that much larger.
inline constexpr std::size_t kWholeLinesSlack = 16;

struct LineEnd {
    std::size_t lf;  // the offset of the line's LF
    bool plain;      // no CR in the line but one just before its LF
    bool cr;         // a CR just before the LF
    bool high;       // a byte of 0x80 or above in the line: it may be UTF-8 text
    std::size_t text;  // the bytes before the LF, less the trailing blanks (0x20 or less: a CR is one)
};

// The first n bytes at p less their trailing bytes of 0x20 or less: how many are left.
inline std::size_t trimmed(const char* p, std::size_t n) {
    while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 0x20) --n;
    return n;
}

// The end of the line at p, which whole_lines() holds: one pass of 16 bytes at a time, which
// also tells the lines whose CRs only the reader's own path may drop.
inline LineEnd find_line_end(const char* p) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // most lines end among their first 16 bytes: nothing before them to account for
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto lfs0 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, lf)));
    unsigned prev = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, cr)));  // the CRs among the 16 bytes before
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v0));  // any byte of 0x80 or above before the 16 here
    if (lfs0) {
        const unsigned below = (lfs0 & (0u - lfs0)) - 1;  // the bytes before the LF
        const unsigned crs = prev & below;
        const unsigned last = (below + 1) >> 1;          // the byte just before it
        // bytes of 0x20 or less are those that their minimum with 0x20 leaves alone
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v0, _mm_set1_epi8(0x20)), v0)));
        const unsigned text = ~blanks & below;
        return {static_cast<std::size_t>(__builtin_ctz(lfs0)), !(crs & ~last), (crs & last) != 0, (high & below) != 0,
                text ? 32 - static_cast<std::size_t>(__builtin_clz(text)) : 0};
    }
    unsigned older = 0;  // any CR before those
    for (std::size_t i = 16;; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (lfs) {
            const unsigned first = lfs & (0u - lfs);
            const unsigned here = crs & (first - 1);
            // the byte before the LF is here, or the last of the 16 before
            const unsigned before_here = first >> 1;
            const unsigned before_prev = (first & 1u) << 15;
            const std::size_t lf_at = i + static_cast<std::size_t>(__builtin_ctz(lfs));
            return {lf_at, !older && !(here & ~before_here) && !(prev & ~before_prev),
                    (here & before_here) || (prev & before_prev), high || (highs & (first - 1)), trimmed(p, lf_at)};
        }
        older |= prev;
        prev = crs;
        high |= highs;
    }
#else
    std::size_t i = 0;
    bool plain = true, high = false;
    for (; p[i] != '\n'; ++i) {
        if (p[i] == '\r' && p[i + 1] != '\n') plain = false;
        high |= static_cast<unsigned char>(p[i]) >= 0x80;
    }
    return {i, plain, i > 0 && p[i - 1] == '\r', high, trimmed(p, i)};
#endif
}

// The offset of the first byte of p[0..n) that is 0x80 or above, or n.
inline std::size_t first_high_byte(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return i;
    return n;
}

}  // namespace telka::byte_search
