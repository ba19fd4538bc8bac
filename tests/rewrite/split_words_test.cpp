#include "rewrite/split_words.h"

#include <gtest/gtest.h>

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
        CommandWords w = msg_split_words(c.line);
        EXPECT_EQ(w[1], c.f1) << c.line;
        EXPECT_EQ(w[2], c.f2) << c.line;
        EXPECT_EQ(w[3], c.f3) << c.line;
        EXPECT_EQ(w[4], c.f4) << c.line;
    }
}

TEST(SplitWords, FifteenthSeparatorEndsTheSplit) {
    CommandWords w = msg_split_words("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17");
    EXPECT_EQ(w[15], "15");
    CommandWords v = msg_split_words("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;");
    EXPECT_EQ(v[15], "15");
}

}  // namespace
}  // namespace telka
