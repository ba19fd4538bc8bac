#include "text/byte_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace telka {
namespace {

// find_line_end against a byte at a time, on lines whose LF, CRs, blanks and high bytes fall on
// every place around the 16-byte steps of the search, the first of them above all.
TEST(ByteSearch, LineEndIsTheByteWalks) {
    const char alphabet[] = {'a', '\r', '\r', '\x82', ' ', '\t', '\x20', '\x21', '\x01', '\n'};
    std::uint32_t seed = 5;
    for (int round = 0; round < 50000; ++round) {
        seed = seed * 1103515245u + 12345u;
        const auto len = static_cast<std::size_t>((seed >> 16) % 70);
        std::string text;
        for (std::size_t i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];  // no LF in the line
        }
        text += '\n';
        const std::size_t with_lf = text.size();
        for (std::size_t i = 0; i < byte_search::kWholeLinesSlack; ++i) text += alphabet[i % sizeof alphabet];
        bool plain = true, high = false;
        for (std::size_t i = 0; i < len; ++i) {
            if (text[i] == '\r' && i + 1 < len) plain = false;
            high |= static_cast<unsigned char>(text[i]) >= 0x80;
        }
        const byte_search::LineEnd e = byte_search::find_line_end(text.data());
        ASSERT_EQ(e.lf, with_lf - 1) << round;
        EXPECT_EQ(e.plain, plain) << round;
        EXPECT_EQ(e.cr, len > 0 && text[len - 1] == '\r') << round;
        EXPECT_EQ(e.high, high) << round;
        std::size_t kept = len;
        while (kept > 0 && static_cast<unsigned char>(text[kept - 1]) <= 0x20) --kept;
        EXPECT_EQ(e.text, kept) << round;
    }
}

}  // namespace
}  // namespace telka
