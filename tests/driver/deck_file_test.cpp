// The decks file read back: what deck_file_text() writes, in pieces of any size, and nothing
// else, however near it comes.
#include <string>

#include <gtest/gtest.h>

#include "driver/deck_file.h"
#include "text/digest.h"

namespace telka {
namespace {

// Keys are set out of order and 5 needs leading zeros, so the writer must sort and pad to the 16
// digits the parser insists on. The decks have 3, 20 and 2 cards: 20 is the most a line may hold,
// since 21 are refused below, and 2 the fewest.
KeptDecks sample() {
    KeptDecks decks;
    decks[0x0123456789abcdefull] = Deck{{3, 1, 2}, 2, true};
    decks[0xfedcba9876543210ull] = Deck{{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 20, true};
    decks[0x5ull] = Deck{{2, 1}, 1, true};
    return decks;
}

// Stops at the first piece refused, and asks finish() only if add() took them all; empty bytes go
// straight to finish(). The piece must not be 0, or the loop would not advance. Decks and reason
// are handed out on failure too.
bool parses(const std::string& bytes, std::size_t piece, KeptDecks* decks = nullptr, std::string* why = nullptr) {
    DeckFileParser parser;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += piece) ok = parser.add(std::string_view(bytes).substr(at, piece));
    ok = ok && parser.finish();
    if (decks) *decks = parser.decks();
    if (why) *why = parser.why();
    return ok;
}

// The deck lines given, with a checksum line that matches them.
std::string checksummed(const std::string& lines) {
    // The sum and byte count cover the first line and the deck lines, but not the END line itself.
    std::string text = "TELKA DECKS 1\n" + lines;
    Digest d;
    d.add(text.data(), text.size());
    // Sixteen hex digits and the closing NUL.
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(d.sum()));
    return text + "END " + sum + " " + std::to_string(d.bytes) + "\n";
}

TEST(DeckFile, WhatIsWrittenReadsBackInPiecesOfAnySize) {
    const std::string text = deck_file_text(sample());
    for (std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
        KeptDecks back;
        ASSERT_TRUE(parses(text, piece, &back)) << piece;
        EXPECT_EQ(back, sample()) << piece;
    }
    // a deck not dealt from, or of one card, is not kept
    KeptDecks more = sample();
    more[7] = Deck{{1, 2, 3}, 0, false};
    more[8] = Deck{{1}, 1, true};
    EXPECT_EQ(deck_file_text(more), text);
    // No decks at all still make a valid file, of a first line and a checksum line.
    EXPECT_TRUE(parses(deck_file_text({}), 1));
}

TEST(DeckFile, EveryCutAndEveryChangedByteIsRefused) {
    const std::string text = deck_file_text(sample());
    // The longest cut lacks only the last newline, so an END line without one is refused too.
    for (std::size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(parses(text.substr(0, n), 5)) << "cut at " << n;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // Flipping the lowest bit often leaves a well-formed line: a key ending in 5 then ends in
        // 4, which only the checksum can tell.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(parses(changed, 5)) << "byte " << i;
    }
    EXPECT_FALSE(parses(text + "D 0000000000000009 1 1 1,2\n", 5)) << "after the checksum";
    std::string crlf = text;
    // The insertion moves the newline to at + 1, so the search goes on from at + 2; from at + 1 it
    // would find the same one forever.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, 1, '\r');
    EXPECT_FALSE(parses(crlf, 5)) << "CR LF";
}

// Lines that would pass the checksum, were it made for them: still no decks file of telka's.
TEST(DeckFile, AChecksumDoesNotMakeADeck) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"D 0000000000000001 1 1 1,2,2\n", "a card twice"},
        {"D 0000000000000001 1 1 1,3\n", "a card beyond the deck"},
        {"D 0000000000000001 1 1 0,1\n", "card 0"},
        {"D 0000000000000001 1 1 1\n", "a deck of one"},
        {"D 0000000000000001 3 1 1,2\n", "more dealt than the deck holds"},
        {"D 0000000000000001 1 0 1,2\n", "not begun"},
        {"D 0000000000000001 01 1 1,2\n", "a leading zero"},
        {"D 0000000000000001 1 1 1,2,\n", "a trailing comma"},
        {"D 000000000000001 1 1 1,2\n", "a short digest"},
        {"D 000000000000000A 1 1 1,2\n", "a capital digit"},
        {"D 0000000000000002 1 1 1,2\nD 0000000000000001 1 1 1,2\n", "out of order"},
        {"D 0000000000000001 1 1 1,2\nD 0000000000000001 1 1 1,2\n", "twice"},
        {"X 0000000000000001 1 1 1,2\n", "not a deck"},
        {"D 0000000000000001 1 1 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n", "21 cards"},
    };
    // Shows that checksummed() makes a sum the parser takes, so the refusals below come from the
    // lines themselves.
    ASSERT_TRUE(parses(checksummed("D 0000000000000001 1 1 1,2\n"), 3)) << "the form itself";
    for (const auto& c : cases) EXPECT_FALSE(parses(checksummed(c.line), 3)) << c.why;
    std::string why;
    // The 14 bytes cut off are the first line for format 1.
    EXPECT_FALSE(parses("TELKA DECKS 2\n" + checksummed("").substr(14), 3, nullptr, &why));
    EXPECT_EQ(why, "line 1: the first line does not name the format of telka's decks file");
    EXPECT_FALSE(parses(std::string(5000, 'D'), 100, nullptr, &why));
    EXPECT_EQ(why, "line 1: the line is too long");
}

}  // namespace
}  // namespace telka
