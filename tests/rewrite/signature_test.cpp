#include "rewrite/signature.h"

#include <gtest/gtest.h>

#include "memory_io.h"
#include "text/random.h"
#include "test_util.h"

namespace telka {
namespace {

struct Emit : ::testing::Test {
    Random rng;
    SignatureTables t;

    // What one call writes, and the number it drew.
    std::pair<std::string, int> emitted(int board) {
        testing::StringWriter out;
        const PreparedSignatures p = msg_prepare_signatures(t);
        int k = board ? msg_emit_board_signature(p, board, out, rng) : msg_emit_general_signature(p, out, rng);
        out.close();
        return {out.text(), k};
    }
};

TEST_F(Emit, AbsentLinesAreLeftOut) {
    t.sign_count = 1;
    t.sign_table[1] = {"", "one", "", "three"};
    EXPECT_EQ(emitted(0), std::make_pair(std::string("one\r\nthree\r\n"), 1));
    t.sign_table[1] = {"", "", "", ""};
    EXPECT_EQ(emitted(0).first, "");
}

TEST_F(Emit, CountZeroTakesEntryOneAndStillDraws) {
    t.board_count = 1;
    t.boards[1].entry_count = 0;
    t.boards[1].entry[0] = {"", "never", "", ""};
    t.boards[1].entry[1] = {"", "first", "", ""};
    rnd_seed(rng, 1);
    EXPECT_EQ(emitted(1), std::make_pair(std::string("first\r\n"), 1));
    EXPECT_EQ(static_cast<int>(rnd_uniform(rng) * 32768), 5758);
}

TEST_F(Emit, DrawDecidesTheEntry) {
    t.board_count = 1;
    t.boards[1].entry_count = 3;
    for (int e = 1; e <= 3; ++e) t.boards[1].entry[static_cast<std::size_t>(e)] = {"", std::string(1, static_cast<char>('0' + e)), "", ""};
    rnd_seed(rng, 1);  // first draw 16838: floor(16838 * 3 / 32768) + 1 = 2
    EXPECT_EQ(emitted(1), std::make_pair(std::string("2\r\n"), 2));
}

// Each present line with CR LF after it, an LF inside it made CR LF too.
TEST_F(Emit, PreparedBytesAreTheLinesAsWritten) {
    struct Case { SignatureTables::Signature signature; std::string bytes; };
    const Case cases[] = {
        {{"", "one", "", "three"}, "one\r\nthree\r\n"},
        // an LF inside; blanks after text stay; a blank line is absent
        {{"", "a\nb", "tail  \t", " \t"}, "a\r\nb\r\ntail  \t\r\n"},
        // Shift-JIS, a line of only an LF, a CR
        {{"", "\x82\xA0\n", "\n", "x\r"}, "\x82\xA0\r\n\r\nx\r\r\n"},
        {{"", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        t.sign_count = 1;
        t.sign_table[1] = c.signature;
        EXPECT_EQ(emitted(0).first, c.bytes) << c.signature[1];
    }
}

TEST_F(Emit, EmptinessOfASignature) {
    EXPECT_TRUE(signature_is_empty({"x", "", " \t", ""}));  // element 0 is not a line
    EXPECT_FALSE(signature_is_empty({"", "", "", "z"}));
}

}  // namespace
}  // namespace telka
