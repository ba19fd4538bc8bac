// --spread through whole runs in an in-memory folder: the cards over several files, a dry run
// that shows what the run writes, and the files a run leaves unchanged.
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/deck_file.h"
#include "driver/run.h"
#include "rewrite/deck_rounds.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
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
    MemoryPlatform plain, spread, keep;
    for (MemoryPlatform* p : {&plain, &spread, &keep}) {
        p->put("TELKA.CFG", config(3, 2));
        p->put("HOB.TXT", message(2));
    }
    ASSERT_EQ(run(plain, {"--check", "HOB.TXT"}), 0);
    ASSERT_EQ(run(spread, {"--check", "--spread", "HOB.TXT"}), 0);
    ASSERT_EQ(run(keep, {"--check", "--spread=keep", "HOB.TXT"}), 0);
    EXPECT_EQ(spread.out, plain.out);
    EXPECT_EQ(spread.err, plain.err);
    EXPECT_EQ(keep.out, plain.out);
    EXPECT_EQ(keep.err, plain.err);
    EXPECT_FALSE(keep.has(kDeckFileName));
}

// --spread=keep: the decks of the folder's tables go on from one run to the next in TELKA.DEK.

// The decks a decks file holds, or -1 when it is not a sound one.
int decks_in(const std::string& bytes) {
    DeckFileParser parser;
    if (!parser.add(bytes) || !parser.finish()) return -1;
    return static_cast<int>(parser.decks().size());
}

// One run on a fresh copy of HOB.TXT of `markers` markers: the signatures it dealt.
std::vector<int> one_run(MemoryPlatform& fs, std::vector<const char*> args, int markers = 1, int status = 0) {
    fs.put("HOB.TXT", message(markers));
    fs.err.clear();
    args.insert(args.begin(), "-q");
    args.push_back("HOB.TXT");
    EXPECT_EQ(run(fs, args), status) << fs.err;
    return signatures_in(fs.bytes("HOB.TXT"));
}

TEST(KeptDecks, RunsInARowDealOn) {
    for (const char* seed : {"1", "2", "3", "100", "65535"}) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config(20, 0));
        std::vector<int> dealt;
        for (int r = 0; r < 45; ++r) {
            // the clock gives each run another seed, as a user's runs have
            fs.time_second = r % 60;
            const std::vector<const char*> args = r < 5 ? std::vector<const char*>{"--spread=keep", "--seed", seed}
                                                        : std::vector<const char*>{"--spread=keep"};
            const std::vector<int> got = one_run(fs, args);
            ASSERT_EQ(got.size(), 1u);
            dealt.push_back(got[0]);
        }
        EXPECT_EQ(testing::deck_rounds_fault(dealt, 20), "") << seed << ": " << ::testing::PrintToString(dealt);
        EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 1);
        EXPECT_FALSE(fs.has(kDeckWorkName));
        EXPECT_EQ(fs.file(kDeckFileName).mode, 0600u) << "private to its owner";
    }
}

// Without the option nothing is read or written, and a first run deals as --spread does.
TEST(KeptDecks, OnlyWithTheOption) {
    for (const char* seed : {"1", "2", "3", "100"}) {
        MemoryPlatform fs, plain;
        for (MemoryPlatform* p : {&fs, &plain}) p->put("TELKA.CFG", config(5, 3));
        EXPECT_EQ(one_run(fs, {"--spread=keep", "--seed", seed}, 3), one_run(plain, {"--spread", "--seed", seed}, 3));
        ASSERT_TRUE(fs.has(kDeckFileName));
        const std::string kept = fs.bytes(kDeckFileName);
        for (std::vector<const char*> args : {std::vector<const char*>{"--spread", "--seed", seed},
                                              std::vector<const char*>{"--seed", seed}}) {
            MemoryPlatform fresh;
            fresh.put("TELKA.CFG", config(5, 3));
            EXPECT_EQ(one_run(fs, args, 3), one_run(fresh, args, 3)) << "the state is not followed";
            EXPECT_EQ(fs.bytes(kDeckFileName), kept);
            EXPECT_FALSE(fresh.has(kDeckFileName));
        }
    }
}

// The same state and seed deal the same; another seed, from the same state, another card.
TEST(KeptDecks, TheSeedDealsFromTheState) {
    int differ = 0;
    for (const char* seed : {"1", "2", "3", "100", "65535"}) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config(20, 0));
        one_run(fs, {"--spread=keep", "--seed", "9"}, 7);
        const std::string state = fs.bytes(kDeckFileName);
        const std::vector<int> once = one_run(fs, {"--spread=keep", "--seed", seed}, 3);
        fs.put(kDeckFileName, state, 0600);
        EXPECT_EQ(one_run(fs, {"--spread=keep", "--seed", seed}, 3), once) << seed;
        fs.put(kDeckFileName, state, 0600);
        differ += one_run(fs, {"--spread=keep", "--seed", "7"}, 3) != once;
    }
    EXPECT_GE(differ, 3);
}

// A table that changes is another deck, which starts afresh; the deck of what the table held
// before is dropped, as is the deck of a profile that is gone, while another profile's stays.
TEST(KeptDecks, AChangedTableStartsAfreshAndWhatIsGoneIsDropped) {
    for (const char* seed : {"1", "2", "3", "100"}) {
        MemoryPlatform fs;
        const std::string nif = config(4, 0, "NIF", "n");
        fs.put("TELKA.CFG", config(5, 3) + nif);
        fs.put("NIF.TXT", message(2));
        ASSERT_EQ(run(fs, {"-q", "--spread=keep", "--seed", "5", "NIF.TXT"}), 0) << fs.err;
        one_run(fs, {"--spread=keep", "--seed", "5"}, 3);
        EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 2) << "HOB's CHAT and NIF's CHAT";
        // HOB's CHAT changes: it deals as a first run does, and NIF's deck stays
        fs.put("TELKA.CFG", config(5, 3, "HOB", "x") + nif);
        MemoryPlatform fresh;
        fresh.put("TELKA.CFG", config(5, 3, "HOB", "x"));
        EXPECT_EQ(one_run(fs, {"--spread=keep", "--seed", seed}, 3), one_run(fresh, {"--spread", "--seed", seed}, 3));
        EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 2) << "the old CHAT dropped, the new one kept";
        // a TELKA.CFG that cannot be read through (NIF has lost its END) drops nothing
        fs.put("TELKA.CFG", config(5, 3, "HOB", "x") + nif.substr(0, nif.size() - 5));
        one_run(fs, {"--spread=keep", "--seed", seed}, 1);
        EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 2);
        // NIF goes from TELKA.CFG: its deck goes from the file
        fs.put("TELKA.CFG", config(5, 3, "HOB", "x"));
        one_run(fs, {"--spread=keep", "--seed", seed}, 1);
        EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 1);
    }
}

// Each folder keeps its own decks; a table that two folders share deals on within the run, and
// each folder's file holds the deck as the run left it.
TEST(KeptDecks, EachFolderItsOwnFile) {
    for (const char* seed : {"1", "2", "3", "100"}) {
        MemoryPlatform fs, one;
        for (const char* f : {"x/TELKA.CFG", "y/TELKA.CFG"}) fs.put(f, config(6, 0));
        one.put("TELKA.CFG", config(6, 0));
        fs.put("x/HOB.TXT", message(2));
        fs.put("y/HOB.TXT", message(2));
        one.put("HOB.TXT", message(2));
        one.put("HOB.OLD", message(2));
        ASSERT_EQ(run(fs, {"-q", "--spread=keep", "--seed", seed, "x/HOB.TXT", "y/HOB.TXT"}), 0) << fs.err;
        ASSERT_EQ(run(one, {"-q", "--spread=keep", "--seed", seed, "HOB.TXT", "HOB.OLD"}), 0) << one.err;
        EXPECT_EQ(fs.bytes("x/HOB.TXT") + fs.bytes("y/HOB.TXT"), one.bytes("HOB.TXT") + one.bytes("HOB.OLD")) << seed;
        EXPECT_EQ(fs.bytes("y/TELKA.DEK"), one.bytes(kDeckFileName)) << "where the run left the deck";
        EXPECT_NE(fs.bytes("x/TELKA.DEK"), fs.bytes("y/TELKA.DEK")) << "where x's file left it";
    }
}

// What is wrong with the file is told, and the run deals as a first run does: a file that telka
// did not write or that is damaged is replaced by a sound one; one that is not telka's to
// replace is left as it is, and nothing is kept.
TEST(KeptDecks, ADamagedOrForeignFileIsNeverFollowed) {
    MemoryPlatform sound;
    sound.put("TELKA.CFG", config(5, 0));
    one_run(sound, {"--spread=keep", "--seed", "3"}, 3);
    const std::string good = sound.bytes(kDeckFileName);
    ASSERT_EQ(decks_in(good), 1);
    // two cards swapped: a deck still, but not the one written
    std::string flipped = good;
    std::swap(flipped[good.find(',') - 1], flipped[good.find(',') + 1]);
    const struct {
        const char* what;
        std::function<void(MemoryPlatform&)> make;
        const char* says;
        bool replaced;
    } cases[] = {
        {"truncated", [&](MemoryPlatform& p) { p.put(kDeckFileName, good.substr(0, good.size() - 5), 0600); },
         "the file ends before its checksum line", true},
        {"cut after a line", [&](MemoryPlatform& p) { p.put(kDeckFileName, good.substr(0, good.find("END")), 0600); },
         "the file ends before its checksum line", true},
        {"empty", [&](MemoryPlatform& p) { p.put(kDeckFileName, "", 0600); }, "ends before its checksum line", true},
        {"a card changed", [&](MemoryPlatform& p) { p.put(kDeckFileName, flipped, 0600); }, "the checksum does not match",
         true},
        {"a user's notes", [&](MemoryPlatform& p) { p.put(kDeckFileName, "my decks\r\n", 0600); },
         "does not name the format", true},
        {"absurdly large", [&](MemoryPlatform& p) { p.put(kDeckFileName, good + std::string(kDeckFileMost, 'x'), 0600); },
         "far larger than a decks file", true},
        {"another user's", [&](MemoryPlatform& p) {
             p.put(kDeckFileName, good, 0600);
             p.file(kDeckFileName).uid = 1001;
         }, "it belongs to user 1001, and TELKA.CFG to user 1000; telka neither follows nor replaces it", false},
        {"a link", [&](MemoryPlatform& p) {
             p.put("elsewhere", good, 0600);
             p.put_link(kDeckFileName, "elsewhere");
         }, "it is not a plain file of its own", false},
        {"a hard link", [&](MemoryPlatform& p) {
             p.put("elsewhere", good, 0600);
             p.link("elsewhere", kDeckFileName);
         }, "it is not a plain file of its own", false},
        {"a folder", [&](MemoryPlatform& p) { p.put_folder(kDeckFileName); }, "it is not a plain file of its own", false},
    };
    for (const auto& c : cases) {
        for (const char* seed : {"1", "2", "3"}) {
            MemoryPlatform fs, fresh;
            fs.put("TELKA.CFG", config(5, 0));
            fresh.put("TELKA.CFG", config(5, 0));
            c.make(fs);
            const std::string before = fs.bytes(kDeckFileName);
            EXPECT_EQ(one_run(fs, {"--spread=keep", "--seed", seed}, 3), one_run(fresh, {"--spread", "--seed", seed}, 3))
                << c.what;
            EXPECT_NE(fs.err.find("TELKA.DEK: warning: "), std::string::npos) << c.what << ": " << fs.err;
            EXPECT_NE(fs.err.find(c.says), std::string::npos) << c.what << ": " << fs.err;
            EXPECT_FALSE(fs.has(kDeckWorkName)) << c.what;
            if (c.replaced) {
                EXPECT_EQ(decks_in(fs.bytes(kDeckFileName)), 1) << c.what;
                fs.err.clear();
                one_run(fs, {"--spread=keep"}, 1);
                EXPECT_EQ(fs.err, "") << c.what << ": the sound file is followed";
            } else {
                EXPECT_EQ(fs.bytes(kDeckFileName), before) << c.what;
                EXPECT_EQ(fs.bytes("elsewhere"), fs.has("elsewhere") ? good : "") << c.what;
            }
        }
    }
}

// A TELKA.CFG of another user's is followed with that user's decks, which another user cannot
// write: they are left as they are, and said so.
TEST(KeptDecks, AnotherUsersFolderIsReadNotWritten) {
    MemoryPlatform owner;
    owner.put("TELKA.CFG", config(5, 0));
    one_run(owner, {"--spread=keep", "--seed", "3"}, 2);
    MemoryPlatform fs;
    fs.put("TELKA.CFG", config(5, 0));
    fs.file("TELKA.CFG").uid = 1001;
    fs.put(kDeckFileName, owner.bytes(kDeckFileName), 0600);
    fs.file(kDeckFileName).uid = 1001;
    const std::vector<int> got = one_run(fs, {"--spread=keep", "--seed", "4"}, 3);
    const std::vector<int> follows = one_run(owner, {"--spread=keep", "--seed", "4"}, 3);
    EXPECT_EQ(got, follows);
    EXPECT_NE(fs.err.find("TELKA.DEK: warning: TELKA.CFG belongs to user 1001, to whom telka cannot give this file"),
              std::string::npos)
        << fs.err;
    EXPECT_NE(fs.bytes(kDeckFileName), owner.bytes(kDeckFileName));
    EXPECT_FALSE(fs.has(kDeckWorkName));
    // root keeps it the owner's
    fs.is_root = true;
    fs.uid = 0;
    fs.err.clear();
    one_run(fs, {"--spread=keep", "--seed", "4"}, 3);
    EXPECT_EQ(fs.err, "");
    EXPECT_EQ(fs.bytes(kDeckFileName), owner.bytes(kDeckFileName));
    EXPECT_EQ(fs.file(kDeckFileName).uid, 1001u);
}

// A dry run and --check read the decks and write nothing; the dry run shows what the run then
// writes.
TEST(KeptDecks, ADryRunAndACheckLeaveTheStateAlone) {
    for (const char* seed : {"1", "2", "3", "100"}) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config(5, 2));
        one_run(fs, {"--spread=keep", "--seed", "8"}, 3);
        const std::string state = fs.bytes(kDeckFileName);
        const std::uint64_t ino = fs.file(kDeckFileName).ino;
        fs.put("HOB.TXT", message(3));
        fs.out.clear();
        ASSERT_EQ(run(fs, {"-q", "-n", "--spread=keep", "--seed", seed, "HOB.TXT"}), 0) << fs.err;
        const std::string shown = fs.out;
        ASSERT_EQ(run(fs, {"-q", "--check", "--spread=keep", "HOB.TXT"}), 0) << fs.err;
        EXPECT_EQ(fs.bytes(kDeckFileName), state);
        EXPECT_EQ(fs.file(kDeckFileName).ino, ino);
        EXPECT_FALSE(fs.has(kDeckWorkName));
        EXPECT_EQ(fs.bytes("HOB.TXT"), message(3));
        one_run(fs, {"--spread=keep", "--seed", seed}, 3);
        EXPECT_EQ(fs.bytes("HOB.TXT"), shown) << seed;
        EXPECT_NE(fs.bytes(kDeckFileName), state);
    }
    // and say what is wrong with a damaged one
    MemoryPlatform fs;
    fs.put("TELKA.CFG", config(5, 2));
    fs.put(kDeckFileName, "TELKA DECKS 1\n", 0600);
    fs.put("HOB.TXT", message(3));
    for (const char* mode : {"-n", "--check"}) {
        fs.err.clear();
        ASSERT_EQ(run(fs, {"-q", mode, "--spread=keep", "HOB.TXT"}), 0) << fs.err;
        EXPECT_NE(fs.err.find("TELKA.DEK: warning: it is not a decks file that telka wrote"), std::string::npos)
            << mode << fs.err;
        EXPECT_EQ(fs.bytes(kDeckFileName), "TELKA DECKS 1\n") << mode;
    }
}

// A second run that keeps the decks of the folder while the first does refuses before it
// touches its message file; the first goes on. So does a run that finds a killed run's work file.
TEST(KeptDecks, TwoRunsAtOnce) {
    MemoryPlatform mem;
    mem.put("TELKA.CFG", config(5, 0) + config(4, 0, "NIF", "n"));
    mem.put("HOB.TXT", message(3));
    mem.put("NIF.TXT", message(2));
    FaultPlatform fs(mem);
    int second = -1;
    std::string second_err;
    // the second run starts as the first renames its message file into place
    fs.on_call = [&](const std::string& op, const std::string&, long n) {
        if (op == "rename_over" && n == 1 && second < 0) {
            EXPECT_TRUE(mem.has(kDeckWorkName));
            EXPECT_EQ(mem.guarded_count(), 2u) << "both work files go on a signal";
            const std::size_t said = mem.err.size();
            second = run(mem, {"-q", "--spread=keep", "NIF.TXT"});
            second_err = mem.err.substr(said);
        }
        return false;
    };
    Console console;
    const char* argv[] = {"telka", "-q", "--spread=keep", "HOB.TXT", nullptr};
    ASSERT_EQ(run_guarded(4, argv, {fs, console}), 0) << mem.err;
    EXPECT_EQ(second, 1);
    EXPECT_NE(second_err.find("another telka run is keeping the decks of --spread=keep in this folder"),
              std::string::npos)
        << second_err;
    EXPECT_EQ(mem.bytes("NIF.TXT"), message(2));
    EXPECT_NE(mem.bytes("HOB.TXT"), message(3));
    EXPECT_EQ(decks_in(mem.bytes(kDeckFileName)), 1);
    EXPECT_FALSE(mem.has(kDeckWorkName));

    // a leftover: left alone, and the run refused until it is removed
    mem.put(kDeckWorkName, "half", 0600);
    mem.err.clear();
    EXPECT_EQ(run(mem, {"-q", "--spread=keep", "NIF.TXT"}), 1);
    EXPECT_NE(mem.err.find("TELKA.DE$ exists: a run that did not finish left it"), std::string::npos) << mem.err;
    EXPECT_EQ(mem.bytes(kDeckWorkName), "half");
    EXPECT_EQ(mem.bytes("NIF.TXT"), message(2));
}

// The decks file fails to be written after the message file is in place: a warning, the new
// text kept, the old decks file as it was.
TEST(KeptDecks, AFailedWriteOfTheStateIsAWarning) {
    for (const char* op : {"write", "sync", "rename_over"}) {
        MemoryPlatform mem;
        mem.put("TELKA.CFG", config(5, 0));
        mem.put("HOB.TXT", message(3));
        ASSERT_EQ(run(mem, {"-q", "--spread=keep", "--seed", "2", "HOB.TXT"}), 0);
        const std::string state = mem.bytes(kDeckFileName);
        mem.put("HOB.TXT", message(3));
        FaultPlatform fs(mem);
        fs.on_call = [&](const std::string& o, const std::string& what, long) {
            return o == op && what.find("TELKA.DE$") != std::string::npos;
        };
        Console console;
        mem.err.clear();
        const char* argv[] = {"telka", "-q", "--spread=keep", "HOB.TXT", nullptr};
        EXPECT_EQ(run_guarded(4, argv, {fs, console}), 0) << op << mem.err;
        EXPECT_NE(mem.err.find("the decks of this run are not kept"), std::string::npos) << op << mem.err;
        EXPECT_NE(mem.bytes("HOB.TXT"), message(3)) << op;
        EXPECT_EQ(mem.bytes(kDeckFileName), state) << op;
        EXPECT_FALSE(mem.has(kDeckWorkName)) << op;
    }
}

}  // namespace
}  // namespace telka
