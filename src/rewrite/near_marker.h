// Body lines that are the marker but for letter case, full-width forms, blanks before it or
// ideographic spaces after it: the scan leaves them as they are, and tells of each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace telka {

// How a near-miss differs from the marker.
struct NearMiss {
    enum : unsigned {
        letter_case = 1,          // ASCII letters (full-width ones too) in the other case
        full_width = 2,           // full-width forms where the marker has ASCII
        half_width = 4,           // ASCII where the marker has full-width forms
        blanks_before = 8,        // `before` blanks (ASCII or ideographic) where the marker has none
        other_blanks_before = 16,  // blanks before it other than the marker's
        spaces_after = 32,        // `after` ideographic spaces where the marker has none
        other_blanks_after = 64,  // blanks after it other than the marker's
    };
    std::uint64_t line = 0;  // in the message file
    std::string_view text;   // the line, trimmed; valid while the sink is called
    unsigned differences = 0;
    int before = 0;
    int after = 0;
};

class NearMarker {
public:
    // An empty marker (or one of blanks only) has no near-misses.
    explicit NearMarker(std::string_view marker);

    // Whether a line (of `n` bytes, trimmed) may be a near-miss by its first character or a
    // blank: the one test that most body lines pay, a look at their first two bytes.
    bool may_begin(const char* line, std::size_t n) const {
        return n > 0 && allowed(static_cast<unsigned char>(line[0]), n > 1 ? static_cast<unsigned char>(line[1]) : 0u);
    }
    // For a line that may (of `n` bytes, trimmed): whether its first character after any blanks
    // may stand for the marker's first.
    bool may_be(const char* line, std::size_t n) const {
        std::size_t i = 0;
        while (i < n && (line[i] == ' ' || line[i] == '\t' || (line[i] == '\x81' && i + 1 < n && line[i + 1] == '\x40')))
            i += line[i] == '\x81' ? 2 : 1;
        return i < n && allowed(static_cast<unsigned char>(line[i]), i + 1 < n ? static_cast<unsigned char>(line[i + 1]) : 0u);
    }

    // True when `line` (trimmed, not the marker) is a near-miss; `miss` then says how.
    bool check(std::string_view line, NearMiss& miss) const;

private:
    struct Char {
        int key;     // what compares: an ASCII letter upper-cased, a full-width form as its ASCII
        int ascii;   // the ASCII character it is or stands for, -1 for none
        bool wide;   // two bytes
        std::size_t size;
    };
    static Char char_at(std::string_view s, std::size_t i);
    static std::size_t blank_at(std::string_view s, std::size_t i);  // its bytes, 0 for none

    std::vector<Char> core_;     // the marker between its blanks
    std::string_view before_;   // the marker's own blanks before it
    std::string_view after_;    // and after it
    bool allowed(unsigned first, unsigned second) const {
        const unsigned pair = first << 8 | second;
        return (first_[pair >> 6] >> (pair & 63)) & 1;
    }
    void allow(unsigned first, unsigned second) {
        first_[(first << 8 | second) >> 6] |= std::uint64_t{1} << ((first << 8 | second) & 63);
    }
    std::array<std::uint64_t, 65536 / 64> first_{};  // a bit for each two first bytes of a character
};

}  // namespace telka
