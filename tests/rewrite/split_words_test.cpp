#include "rewrite/split_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/sjis.h"

namespace telka {
namespace {

TEST(SplitWords, Table) {
    struct Case { const char* line; const char* f1; const char* f2; const char* f3; const char* f4; };
    const Case cases[] = {
        {"DW;BOARD1;SUBJECT", "DW", "BOARD1", "SUBJECT", ""},
        {"DW; BOARD1", "DW", " BOARD1", "", ""},
        {"DW;;BOARD1", "DW", "", "BOARD1", ""},
        {"DJ;A;B;C;D", "DJ", "A", "B", "C"},
        {"DR", "DR", "", "", ""},
        {"DW;;;", "DW", "", "", ""},
        {"", "", "", "", ""},
        {"DW;\x93\xFA\x96\x7B;x", "DW", "\x93\xFA\x96\x7B", "x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msg_split_word(c.line, 1), c.f1) << c.line;
        EXPECT_EQ(msg_split_word(c.line, 2), c.f2) << c.line;
        EXPECT_EQ(msg_split_word(c.line, 3), c.f3) << c.line;
        EXPECT_EQ(msg_split_word(c.line, 4), c.f4) << c.line;
    }
}

TEST(SplitWords, TheFifteenthFieldEndsAtItsSeparator) {
    EXPECT_EQ(msg_split_word("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17", 15), "15");
    EXPECT_EQ(msg_split_word("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;", 15), "15");
}

// The scanner upper-cases only the field it needs; that must equal the field of the
// upper-cased line, whatever double-byte characters stand around the separators.
TEST(SplitWords, FieldOfUpperCasedLineIsUpperCasedField) {
    const char alphabet[] = {'a', 'z', 'A', ';', ' ', '\x82', '\x81', '\xE0', '\xFF', '\x80', '\xA0', '\xB1', '@'};
    std::uint32_t seed = 7;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        int len = static_cast<int>(seed % 40);
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += alphabet[(seed >> 16) % sizeof alphabet];
        }
        std::string upper = line;
        text_upper(upper);
        for (int k = 1; k <= 15; ++k) {
            std::string field(msg_split_word(line, k));
            text_upper(field);
            ASSERT_EQ(field, msg_split_word(upper, k)) << line << " field " << k;
        }
    }
}

// The padded search reads the line 16 bytes at a time and past its end: a ";" there, or one at
// either side of a 16-byte boundary, is the same field as the plain search finds.
TEST(SplitWords, PaddedIsThePlainSearch) {
    const char alphabet[] = {'a', ';', ';', ' ', '\x82', 'D'};
    std::uint32_t seed = 11;
    for (int round = 0; round < 20000; ++round) {
        seed = seed * 1103515245u + 12345u;
        const auto len = static_cast<std::size_t>((seed >> 16) % 50);
        std::string buffer;
        for (std::size_t i = 0; i < len + 16; ++i) {
            seed = seed * 1103515245u + 12345u;
            buffer += alphabet[(seed >> 16) % sizeof alphabet];
        }
        const std::string_view line(buffer.data(), len);  // what follows is its padding
        for (int k = 1; k <= 6; ++k) {
            const std::string_view want = msg_split_word(line, k), got = msg_split_word_padded(line, k);
            ASSERT_EQ(got, want) << buffer << " of " << len << ", field " << k;
            ASSERT_EQ(got.data() - line.data(), want.data() - line.data()) << buffer << " of " << len << ", field " << k;
        }
    }
}

}  // namespace
}  // namespace telka
