// --spread through whole runs in an in-memory folder: the cards over several files, a dry run
// that shows what the run writes, and the files a run leaves unchanged.
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "rewrite/deck_rounds.h"
#include "support/platform_memory.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

// "SIGN_07", "c07x": in steps, as GCC 12 sees a false overlap in a "+" chain of them
std::string numbered(const char* prefix, int n, const std::string& tail = "") {
    std::string s = prefix;
    s += static_cast<char>('0' + n / 10);
    s += static_cast<char>('0' + n % 10);
    s += tail;
    return s;
}

// Profile HOB: `general` signatures "gNN", and a board CHAT of `entries` signatures "cNN".
std::string config(int entries, int general, const std::string& profile = "HOB", const std::string& text = "") {
    std::string c = crlf({profile, "DEF_SIGN", "*SIG*"});
    for (int k = 1; k <= general; ++k) c += crlf({numbered("SIGN_", k), numbered("g", k, text), "SIGN_END"});
    if (entries) {
        c += crlf({"BOARD_01"});
        for (int k = 1; k <= entries; ++k) c += crlf({numbered("", k, "CHAT"), numbered("c", k, text), "END"});
        c += crlf({"BOARD_END"});
    }
    return c + crlf({"END"});
}

// A message file of `markers` messages to the board, one marker each, long enough to be rewritten.
std::string message(int markers, const std::string& board = "CHAT") {
    std::string m = crlf({std::string(260, '-')});
    for (int i = 0; i < markers; ++i) m += crlf({"DW;" + board + ";subject " + std::to_string(i), "body", "*SIG*", "/ES"});
    return m;
}

int run(MemoryPlatform& fs, std::vector<const char*> args) {
    Console console;
    args.insert(args.begin(), "telka");
    args.push_back(nullptr);
    return run_guarded(static_cast<int>(args.size()) - 1, args.data(), {fs, console});
}

// The numbers of the signatures that `bytes` holds, in order: 7 for "c07" or "g07".
std::vector<int> signatures_in(const std::string& bytes) {
    std::vector<int> found;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::string line = bytes.substr(at, end - at);
        if (line.size() >= 3 && (line[0] == 'c' || line[0] == 'g') && line[1] >= '0' && line[1] <= '9')
            found.push_back(std::stoi(line.substr(1, 2)));
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    return found;
}

const char* const kFiles[] = {"HOB.TXT", "HOB.OLD", "HOB.BAK", "HOB.MSG"};

TEST(Spread, CardsOfARunAsATable) {
    const struct {
        const char* what;
        int entries, general;         // CHAT's signatures, and the general ones
        std::vector<int> markers;     // of each file
        char drawn_from;              // 'c' the board's, 'g' the general ones
    } cases[] = {
        {"fewer markers than signatures: all distinct", 5, 2, {4}, 'c'},
        {"the issue's 20 signatures and 6 messages", 20, 0, {6}, 'c'},
        {"more markers: each floor(m/k) or ceil(m/k) times", 5, 0, {12}, 'c'},
        {"two: never twice in a row, across every deck's end", 2, 0, {9}, 'c'},
        {"one signature only", 1, 3, {4}, 'c'},
        {"the general signatures where the board has none", 0, 4, {10}, 'g'},
        {"several files: one deck over them", 5, 0, {2, 2, 3, 4}, 'c'},
        {"several files of one marker each", 3, 0, {1, 1, 1, 1}, 'c'},
    };
    for (const auto& c : cases) {
        const int k = c.drawn_from == 'c' ? c.entries : c.general;
        for (const char* seed : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "4321", "65535"}) {
            MemoryPlatform fs;
            fs.put("TELKA.CFG", config(c.entries, c.general));
            std::vector<const char*> args = {"-q", "-v", "--spread", "--seed", seed};
            for (std::size_t f = 0; f < c.markers.size(); ++f) {
                fs.put(kFiles[f], message(c.markers[f]));
                args.push_back(kFiles[f]);
            }
            ASSERT_EQ(run(fs, args), 0) << c.what << fs.err;
            std::string written;
            for (std::size_t f = 0; f < c.markers.size(); ++f) written += fs.bytes(kFiles[f]);
            const std::vector<int> dealt = signatures_in(written);
            ASSERT_EQ(dealt.size(), static_cast<std::size_t>(std::accumulate(c.markers.begin(), c.markers.end(), 0)))
                << c.what;
            EXPECT_EQ(written.find(c.drawn_from == 'c' ? "\r\ng" : "\r\nc"), std::string::npos) << c.what;
            EXPECT_EQ(testing::deck_rounds_fault(dealt, k), "") << c.what << ", seed " << seed << ": "
                                                                << ::testing::PrintToString(dealt);
            // -v names each card and its place in its round
            std::vector<std::string> want, said;
            for (std::size_t i = 0; i < dealt.size(); ++i)
                want.push_back((c.drawn_from == 'c' ? "board 1 entry " : "general ") + std::to_string(dealt[i]) +
                               " (dealt " + std::to_string(i % static_cast<std::size_t>(k) + 1) + " of " +
                               std::to_string(k) + ") \"" + numbered(c.drawn_from == 'c' ? "c" : "g", dealt[i]) + "\"");
            std::istringstream err(fs.err);
            for (std::string line; std::getline(err, line);)
                if (line.find(" -> ") != std::string::npos) said.push_back(line.substr(line.find(" -> ") + 4));
            EXPECT_EQ(said, want) << c.what << ", seed " << seed;
        }
    }
}

// What the files hold after `args` on a fresh folder of HOB.TXT, HOB.OLD and HOB.BAK.
std::string after(std::vector<const char*> args, const std::string& cfg = config(3, 0)) {
    MemoryPlatform fs;
    fs.put("TELKA.CFG", cfg);
    fs.put("HOB.TXT", message(2));
    fs.put("HOB.OLD", message(2));
    fs.put("HOB.BAK", message(5));
    args.insert(args.begin(), "-q");
    EXPECT_EQ(run(fs, args), 0) << fs.err;
    return fs.bytes("HOB.TXT") + fs.bytes("HOB.OLD") + fs.bytes("HOB.BAK") + fs.out;
}

TEST(Spread, TheSameSeedTheSameFiles) {
    int differ = 0;
    for (const char* seed : {"1", "2", "3", "100", "65535"}) {
        const std::string once = after({"--spread", "--seed", seed, "HOB.TXT", "HOB.OLD", "HOB.BAK"});
        EXPECT_EQ(after({"--seed", seed, "--spread", "HOB.TXT", "HOB.OLD", "HOB.BAK"}), once) << seed;
        differ += once != after({"--spread", "--seed", "7", "HOB.TXT", "HOB.OLD", "HOB.BAK"});
    }
    EXPECT_GE(differ, 3) << "the seed decides the deal";
}

// The dry run deals twice, once into nothing and once onto standard output, from copies of the
// same decks, and goes on to the next file with what it showed.
TEST(Spread, ADryRunShowsWhatTheRunWrites) {
    for (const char* seed : {"1", "2", "3", "100", "65535"}) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config(3, 0));
        for (const char* f : {"HOB.TXT", "HOB.OLD", "HOB.BAK"}) fs.put(f, message(f[4] == 'B' ? 5 : 2));
        ASSERT_EQ(run(fs, {"-q", "-n", "--spread", "--seed", seed, "HOB.TXT", "HOB.OLD", "HOB.BAK"}), 0) << fs.err;
        EXPECT_EQ(fs.out, after({"--spread", "--seed", seed, "HOB.TXT", "HOB.OLD", "HOB.BAK"})) << seed;
        EXPECT_EQ(fs.bytes("HOB.TXT"), message(2)) << "nothing changed";
    }
}

// The cards of a file that is left unchanged were never read: the next file deals as if it had
// not been named.
TEST(Spread, AFileLeftUnchangedSpendsNoCards) {
    for (const char* seed : {"1", "2", "3", "100"}) {
        for (const bool dry : {false, true}) {
            MemoryPlatform fs, without;
            for (MemoryPlatform* p : {&fs, &without}) {
                p->put("TELKA.CFG", config(3, 0));
                p->put("HOB.TXT", message(2));
                p->put("HOB.OLD", message(2));
            }
            fs.put("HOB.BAD", message(2) + crlf({"DW;CHAT;no end", "*SIG*"}));
            const char* const mode = dry ? "-n" : "-q";
            EXPECT_EQ(run(fs, {"-q", mode, "--spread", "--seed", seed, "HOB.TXT", "HOB.BAD", "HOB.OLD"}), 2);
            ASSERT_EQ(run(without, {"-q", mode, "--spread", "--seed", seed, "HOB.TXT", "HOB.OLD"}), 0);
            EXPECT_EQ(fs.bytes("HOB.OLD"), without.bytes("HOB.OLD")) << seed;
            if (dry) {
                EXPECT_EQ(fs.out, without.out) << seed;
            }
        }
    }
}

// A deck is a table's, known by what it holds: two profiles (of two folders, or of two names)
// that repeat the same signatures deal from one deck; a profile whose signatures differ, or a
// board of another name that holds the same, from its own.
TEST(Spread, ADeckForEachTable) {
    // one marker in each of two files, two signatures: a shared deck gives the second file the
    // other one; a deck of its own starts as the first file's did, from the same seed
    auto both = [](const std::string& x_cfg, const std::string& y_cfg, const char* a, const char* b, const char* seed,
                   const char* board_of_b = "CHAT") {
        MemoryPlatform fs;
        fs.put("x/TELKA.CFG", x_cfg);
        fs.put("y/TELKA.CFG", y_cfg);
        fs.put(a, message(1));
        fs.put(b, message(1, board_of_b));
        EXPECT_EQ(run(fs, {"-q", "--spread", "--seed", seed, a, b}), 0) << fs.err;
        return signatures_in(fs.bytes(a)).at(0) == signatures_in(fs.bytes(b)).at(0) ? "own" : "shared";
    };
    const std::string hob = config(2, 0), other = config(2, 0, "HOB", "x"), two = hob + config(2, 0, "OLD");
    const std::string two_boards = crlf({"HOB", "DEF_SIGN", "*SIG*", "BOARD_01", "01CHAT", "c01", "END", "02CHAT", "c02",
                                         "END", "BOARD_END", "BOARD_02", "01NEWS", "c01", "END", "02NEWS", "c02", "END",
                                         "BOARD_END", "END"});
    for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
        EXPECT_EQ(both(hob, hob, "x/HOB.TXT", "y/HOB.TXT", seed), "shared") << "two folders alike, seed " << seed;
        EXPECT_EQ(both(two, two, "x/HOB.TXT", "x/OLD.TXT", seed), "shared") << "two profiles alike, seed " << seed;
        EXPECT_EQ(both(hob, other, "x/HOB.TXT", "y/HOB.TXT", seed), "own") << "other signatures, seed " << seed;
        EXPECT_EQ(both(two_boards, two_boards, "x/HOB.TXT", "x/HOB.OLD", seed, "NEWS"), "own")
            << "another board, seed " << seed;
    }
}

TEST(Spread, CheckSaysNothingNew) {
    MemoryPlatform plain, spread;
    for (MemoryPlatform* p : {&plain, &spread}) {
        p->put("TELKA.CFG", config(3, 2));
        p->put("HOB.TXT", message(2));
    }
    ASSERT_EQ(run(plain, {"--check", "HOB.TXT"}), 0);
    ASSERT_EQ(run(spread, {"--check", "--spread", "HOB.TXT"}), 0);
    EXPECT_EQ(spread.out, plain.out);
    EXPECT_EQ(spread.err, plain.err);
}

}  // namespace
}  // namespace telka
