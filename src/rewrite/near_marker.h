// Body lines that are the marker but for letter case, full-width forms, blanks before it or
// ideographic spaces after it: the scan leaves them as they are, and tells of each.
#pragma once

#include <array>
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

    // Whether a line that begins with this byte can be a near-miss: the one test that most
    // lines pay.
    bool may_begin(unsigned char b) const { return first_[b]; }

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
    std::array<bool, 256> first_{};
};

}  // namespace telka
