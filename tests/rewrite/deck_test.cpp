// Dealing from a deck: what the cards of a run may be, whatever the seed, and that a deal costs
// the generator what a random pick costs.
#include "rewrite/deck.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "memory_io.h"
#include "rewrite/deck_rounds.h"
#include "rewrite/scanner.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

std::vector<int> deal(Deck& deck, int count, int cards, Random& rng) {
    std::vector<int> dealt;
    for (int i = 0; i < cards; ++i) dealt.push_back(deck_deal(deck, count, rng).entry);
    return dealt;
}

TEST(Deck, RoundsOfKSignaturesUnderEverySeed) {
    const struct { const char* what; int k; int m; } cases[] = {
        {"fewer markers than signatures: all distinct", 5, 4},
        {"as many", 5, 5},
        {"the issue's board of 20 and 6 messages", 20, 6},
        {"one more than a deck", 5, 6},
        {"each used floor(m/k) or ceil(m/k) times", 5, 12},
        {"two alternate, across every deck's end", 2, 11},
        {"three, many decks", 3, 40},
        {"twenty, several decks", 20, 61},
        {"one signature only", 1, 6},
        {"no signature (a count of 0) deals entry 1", 0, 3},
    };
    for (const auto& c : cases) {
        for (std::uint16_t seed = 0; seed < 300; ++seed) {
            Random rng;
            rnd_seed(rng, seed);
            Deck deck;
            const std::vector<int> dealt = deal(deck, c.k, c.m, rng);
            ASSERT_EQ(testing::deck_rounds_fault(dealt, c.k), "") << c.what << ", seed " << seed << ": " << ::testing::PrintToString(dealt);
        }
    }
}

// Each deal takes one step, as rnd_pick does, so every draw after it falls where it would.
TEST(Deck, ADealIsOneDraw) {
    for (int k : {0, 1, 2, 3, 7, 20}) {
        Random dealt, picked;
        rnd_seed(dealt, 99);
        rnd_seed(picked, 99);
        Deck deck;
        for (int i = 0; i < 45; ++i) {
            deck_deal(deck, k, dealt);
            rnd_pick(picked, static_cast<std::int16_t>(k));
            ASSERT_EQ(dealt.state, picked.state) << k << " signatures, deal " << i;
        }
    }
}

TEST(Deck, PlaceInTheRoundAndItsSize) {
    Random rng;
    Deck deck;
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < 7; ++i) {
        const Dealt d = deck_deal(deck, 3, rng);
        places.emplace_back(d.place, d.size);
    }
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 3}}));
    const Dealt one = deck_deal(deck, 1, rng);
    EXPECT_EQ(std::make_tuple(one.entry, one.place, one.size), std::make_tuple(1, 1, 1));
}

// A new deck begins with any card but the last one, each about as often: the shuffle draws
// among them, not among all with the last one moved away.
TEST(Deck, ANewDeckBeginsWithAnyOtherCardAlike) {
    Random rng;
    Deck deck;
    std::vector<int> first_after(4 * 4);  // [last * 4 + first]
    int last = 0;
    for (int round = 0; round < 6000; ++round) {
        const std::vector<int> cards = deal(deck, 4, 4, rng);
        if (last) ++first_after[static_cast<std::size_t>(last * 4 - 4 + cards[0] - 1)];
        last = cards[3];
    }
    for (int l = 1; l <= 4; ++l) {
        int rounds = 0;
        for (int f = 1; f <= 4; ++f) rounds += first_after[static_cast<std::size_t>(l * 4 - 4 + f - 1)];
        for (int f = 1; f <= 4; ++f) {
            const int n = first_after[static_cast<std::size_t>(l * 4 - 4 + f - 1)];
            if (f == l) EXPECT_EQ(n, 0) << "after " << l;
            else EXPECT_NEAR(n, rounds / 3.0, rounds * 0.06) << "after " << l << ", first " << f;
        }
    }
}

// The scan with decks: the same lines replaced, the generator where the plain scan leaves it.
const std::string kConfig = crlf({
    "HOB", "DEF_SIGN", "*SIG*",
    "SIGN_01", "g1", "SIGN_END", "SIGN_02", "g2", "SIGN_END", "SIGN_03", "g3", "SIGN_END",
    "BOARD_01", "01CHAT", "c1", "END", "02CHAT", "c2", "END", "BOARD_END",
    "BOARD_02", "01NEWS", "n1", "END", "BOARD_END",
    "END",
});

struct Scanned {
    std::string out;
    std::vector<std::string> replaced;  // "line board.entry"
    Random rng;
};

Scanned scan(const std::string& message, RunDecks* decks, std::uint16_t seed = 1) {
    MemoryPlatform fs;
    fs.put("TELKA.CFG", kConfig);
    Scanned got;
    rnd_seed(got.rng, seed);
    const SignatureTables tables = config_load(fs, got.rng, Folder(), "HOB");
    LineReader in = testing::reader_of(fs, "HOB.TXT", message);
    testing::StringWriter out;
    const RunDecks none;
    RunDecks::ForFile hand(decks ? *decks : none);
    msg_scan(tables, in, out, got.rng, [&](const Replacement& r) {
        got.replaced.push_back(std::to_string(r.line) + " " + std::to_string(r.board) + "." + std::to_string(r.entry));
    }, decks ? &hand : nullptr);
    out.close();
    if (decks) std::move(hand).keep(*decks);
    got.out = out.text();
    return got;
}

const std::string kMessage = crlf({"DW;CHAT;a", "*SIG*", "text", "*SIG*", "/ES", "DW;NEWS;b", "*SIG*", "*SIG*", "/ES",
                                   "DM;pal", "*SIG*", "/ES", "DW;OTHER;c", "*SIG*", "*SIG*", "/ES", "DW;CHAT;d", "*SIG*",
                                   "/ES", "last"});

TEST(ScanWithDecks, TheSameMarkersAndTheGeneratorInStep) {
    for (std::uint16_t seed : {1, 2, 77, 65535}) {
        RunDecks decks;
        const Scanned dealt = scan(kMessage, &decks, seed);
        const Scanned picked = scan(kMessage, nullptr, seed);
        EXPECT_EQ(dealt.rng.state, picked.rng.state) << seed;
        ASSERT_EQ(dealt.replaced.size(), picked.replaced.size());
        for (std::size_t i = 0; i < dealt.replaced.size(); ++i) {
            const std::string& d = dealt.replaced[i];
            const std::string& p = picked.replaced[i];
            EXPECT_EQ(d.substr(0, d.find('.')), p.substr(0, p.find('.'))) << "the same line and board";
        }
        // CHAT's 2 entries at lines 2, 4 and 18; NEWS's one at 7 and 8; the 3 general ones at
        // 11, 14 and 15
        auto entry = [&](std::size_t i) { return dealt.replaced[i].substr(dealt.replaced[i].find(' ') + 1); };
        EXPECT_NE(entry(0), entry(1));
        EXPECT_NE(entry(1), entry(7)) << "a new deck does not begin with the card that ended the last";
        EXPECT_EQ(entry(2), "2.1");
        EXPECT_EQ(entry(3), "2.1");
        EXPECT_EQ(std::set<std::string>({entry(4), entry(5), entry(6)}), (std::set<std::string>{"0.1", "0.2", "0.3"}));
        EXPECT_EQ(dealt.out.find("*SIG*"), std::string::npos);
    }
}

TEST(ScanWithDecks, DecksGoOnFromOneScanToTheNext) {
    RunDecks decks;
    std::string chat;
    for (int file = 0; file < 5; ++file) {
        const Scanned s = scan(crlf({"DW;CHAT;a", "*SIG*", "/ES", "x"}), &decks);
        chat += s.replaced[0].back();
    }
    // each scan starts the generator afresh, and without decks would give one entry 5 times
    EXPECT_TRUE(chat == "12121" || chat == "21212") << chat;
}

}  // namespace
}  // namespace telka
