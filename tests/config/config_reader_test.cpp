#include "config/config_reader.h"

#include <gtest/gtest.h>

#include "support/platform_memory.h"
#include "support/random.h"
#include "test_util.h"

namespace telka {
namespace {


// Lines joined with CR LF, the way the configuration files are written.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

const std::string kExample = crlf({
    "OTHER", "SIGN_01", "-- a signature of another profile --", "SIGN_END", "END",
    "HOB", "This line is ignored.", "DEF_SIGN", "*SIG*",
    "SIGN_01", "-- general signature one --", "SIGN_END",
    "sign_02", "-- general signature two --", "   with a second line", "sign_end",
    "BOARD_01", "01CHAT", "-- chat signature one --", "END",
    "02CHAT", "-- chat signature two --", "second line", "third line", "BOARD_END",
    "LINE_01", "NOTICE", "LINE_END", "END",
});

struct ConfigReader : ::testing::Test {
    MemoryPlatform fs;
    Random rng;

    SignatureTables load(const std::string& text, const std::string& profile = "HOB") {
        fs.put("TELKA.CFG", text);
        return config_load(fs, rng, "", profile);
    }
    Fatal fails(const std::string& text, const std::string& profile = "HOB") {
        return testing::expect_fatal([&] { load(text, profile); }, kExitInput);
    }
};

TEST_F(ConfigReader, ExampleGivesItsTables) {
    SignatureTables t = load(kExample);
    EXPECT_EQ(t.marker_line, "*SIG*");
    EXPECT_EQ(t.sign_count, 2);
    EXPECT_EQ(t.sign_table[1], (SignatureTables::Signature{"", "-- general signature one --", "", ""}));
    EXPECT_EQ(t.sign_table[2],
              (SignatureTables::Signature{"", "-- general signature two --", "   with a second line", ""}));
    EXPECT_EQ(t.board_count, 1);
    EXPECT_EQ(t.board_name[1], "CHAT");
    EXPECT_EQ(t.board_entry_count[1], 2);
    EXPECT_EQ(t.board_table[1][1], (SignatureTables::Signature{"", "-- chat signature one --", "", ""}));
    EXPECT_EQ(t.board_table[1][2],
              (SignatureTables::Signature{"", "-- chat signature two --", "second line", "third line"}));
    EXPECT_EQ(t.exclude_count, 1);
    EXPECT_EQ(t.exclude_list[1], "NOTICE");
    // nothing else was filled: the other profile's signature included
    SignatureTables expected;
    expected.marker_line = t.marker_line;
    expected.sign_count = 2;
    expected.sign_table[1] = t.sign_table[1];
    expected.sign_table[2] = t.sign_table[2];
    expected.board_count = 1;
    expected.board_name[1] = "CHAT";
    expected.board_entry_count[1] = 2;
    expected.board_table[1][1] = t.board_table[1][1];
    expected.board_table[1][2] = t.board_table[1][2];
    expected.exclude_count = 1;
    expected.exclude_list[1] = "NOTICE";
    EXPECT_EQ(t.sign_table, expected.sign_table);
    EXPECT_EQ(t.board_table, expected.board_table);
    EXPECT_EQ(t.board_name, expected.board_name);
    EXPECT_EQ(t.exclude_list, expected.exclude_list);
}

TEST_F(ConfigReader, DrawsOnceRightAfterTheOpen) {
    rnd_seed(rng, 1);
    load(kExample);
    EXPECT_EQ(static_cast<int>(rnd_uniform(rng) * 32768), 5758);
}

TEST_F(ConfigReader, NameLineMatching) {
    // lower case and trailing blanks select; a leading blank does not
    EXPECT_EQ(load(crlf({"hob \t", "DEF_SIGN", "m", "END"})).marker_line, "m");
    EXPECT_EQ(fails(crlf({" HOB", "DEF_SIGN", "m", "END"})).text.back(), '\n');
    // the first line equal to the name starts the profile, even inside another profile
    SignatureTables t = load(crlf({"OTHER", "SIGN_01", "HOB", "DEF_SIGN", "inner", "END", "HOB", "DEF_SIGN", "outer", "END"}));
    EXPECT_EQ(t.marker_line, "inner");
    EXPECT_EQ(t.sign_count, 0);
    // a second profile of the same name is never read
    EXPECT_EQ(load(crlf({"HOB", "DEF_SIGN", "one", "END", "HOB", "DEF_SIGN", "two", "END"})).marker_line, "one");
}

TEST_F(ConfigReader, CountsFollowTheLastBlockRead) {
    SignatureTables t = load(crlf({"HOB", "SIGN_03", "three", "SIGN_END", "SIGN_01", "one", "SIGN_END",
                                   "BOARD_02", "01B", "x", "END", "BOARD_END", "BOARD_01", "01A", "y", "END", "BOARD_END",
                                   "END"}));
    EXPECT_EQ(t.sign_count, 1);
    EXPECT_EQ(t.sign_table[3][1], "three");
    EXPECT_EQ(t.board_count, 1);
    EXPECT_EQ(t.board_name[2], "B");

    t = load(crlf({"HOB", "BOARD_01", "01A", "x", "END", "03A", "y", "END", "02B", "z", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.board_entry_count[1], 2);
    EXPECT_EQ(t.board_name[1], "B");  // the name given last
    EXPECT_EQ(t.board_table[1][3][1], "y");
}

TEST_F(ConfigReader, BlockGivenTwiceOverwritesOnlyItsLines) {
    SignatureTables t = load(crlf({"HOB", "SIGN_01", "a", "b", "c", "SIGN_01", "A", "SIGN_END", "END"}));
    EXPECT_EQ(t.sign_table[1], (SignatureTables::Signature{"", "A", "b", "c"}));
    // three lines with or without SIGN_END give the same tables
    SignatureTables u = load(crlf({"HOB", "SIGN_01", "a", "b", "c", "SIGN_END", "END"}));
    SignatureTables v = load(crlf({"HOB", "SIGN_01", "a", "b", "c", "END"}));
    EXPECT_EQ(u.sign_table, v.sign_table);
}

TEST_F(ConfigReader, DefSignTakesTheNextLineWhateverItIs) {
    SignatureTables t = load(crlf({"HOB", "DEF_SIGN", "END", "DEF_SIGN", "  Keep Case  ", "SIGN_01", "s", "SIGN_END", "END"}));
    EXPECT_EQ(t.marker_line, "  Keep Case");
    EXPECT_EQ(t.sign_count, 1);  // the profile went on past the marker "END"
}

TEST_F(ConfigReader, ThirdLineThatReadsLikeALaterHeaderOpensIt) {
    SignatureTables t = load(crlf({"HOB", "SIGN_01", "a", "b", "BOARD_01", "01X", "x", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.sign_table[1][3], "BOARD_01");
    EXPECT_EQ(t.board_count, 1);
    EXPECT_EQ(t.board_name[1], "X");
    // in lower case it is only stored
    t = load(crlf({"HOB", "SIGN_01", "a", "b", "board_01", "END"}));
    EXPECT_EQ(t.board_count, 0);
    // a later SIGN_nn in the same pass opens too
    t = load(crlf({"HOB", "SIGN_01", "a", "b", "SIGN_02", "c", "SIGN_END", "END"}));
    EXPECT_EQ(t.sign_count, 2);
    EXPECT_EQ(t.sign_table[2][1], "c");
}

TEST_F(ConfigReader, UnrecognisedHeadersAndTheirLinesAreProfileLines) {
    SignatureTables t = load(crlf({"HOB", "SIGN_00", "SIGN_1", "LINE_11", "END", "SIGN_01", "never", "SIGN_END", "END"}));
    EXPECT_EQ(t.sign_count, 0);
    EXPECT_EQ(t.exclude_count, 0);
}

TEST_F(ConfigReader, BoardEntryDetails) {
    SignatureTables t = load(crlf({"HOB", "BOARD_01", "01 CHAT", "", "second", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.board_name[1], " CHAT");
    EXPECT_EQ(t.board_table[1][1], (SignatureTables::Signature{"", "", "second", ""}));
    // END right after a third line and a blank line between entries are entry headers (entry 0)
    t = load(crlf({"HOB", "BOARD_01", "01A", "a", "b", "c", "END", "x", "END", "", "y", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.board_entry_count[1], 0);
    EXPECT_EQ(t.board_table[1][1], (SignatureTables::Signature{"", "a", "b", "c"}));
    EXPECT_EQ(t.board_table[1][0][1], "y");
    EXPECT_EQ(t.board_name[1], "");
    // without its END, a fourth line is the next entry header
    t = load(crlf({"HOB", "BOARD_01", "01A", "a", "b", "c", "02B", "d", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.board_entry_count[1], 2);
    EXPECT_EQ(t.board_table[1][2][1], "d");
    // a board block without entries keeps what an earlier block of that number set
    t = load(crlf({"HOB", "BOARD_01", "02A", "a", "END", "BOARD_END", "BOARD_01", "BOARD_END", "END"}));
    EXPECT_EQ(t.board_entry_count[1], 2);
    EXPECT_EQ(t.board_name[1], "A");
}

TEST_F(ConfigReader, ExclusionKeepsTheLastLineUpperCased) {
    SignatureTables t = load(crlf({"HOB", "LINE_02", "first", "Second \t", "LINE_END", "LINE_03", "LINE_END", "END"}));
    EXPECT_EQ(t.exclude_count, 3);
    EXPECT_EQ(t.exclude_list[2], "SECOND");
    EXPECT_EQ(t.exclude_list[3], "");
}

TEST_F(ConfigReader, LongLinesAreWhole) {
    std::string long_line(300, 's');
    SignatureTables t = load(crlf({"HOB", "SIGN_01", long_line.c_str(), "SIGN_END", "BOARD_01", ("01" + long_line).c_str(),
                                   "x", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.sign_table[1][1], long_line);
    EXPECT_EQ(t.board_name[1], long_line);
}

TEST_F(ConfigReader, ConfigNameInAnotherLetterCase) {
    fs.put("telka.cfg", crlf({"HOB", "DEF_SIGN", "lower", "END"}));
    EXPECT_EQ(config_load(fs, rng, "", "HOB").marker_line, "lower");
    fs.put("TELKA.CFG", crlf({"HOB", "DEF_SIGN", "exact", "END"}));
    EXPECT_EQ(config_load(fs, rng, "", "HOB").marker_line, "exact");
}

TEST_F(ConfigReader, MissingFile) {
    Fatal f = testing::expect_fatal([&] { config_load(fs, rng, "", "HOB"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- TELKA.CFG\n");
}

// "ＣＦＧファイルがおかしいです:" in Shift-JIS.
const std::string kBad = "\x82" "b\x82" "e\x82" "f\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7:";

TEST_F(ConfigReader, NumberedErrors) {
    struct Case { std::string text; int number; int line; const char* says; };
    const Case cases[] = {
        {crlf({"OTHER", "HOB"}), 1, 2, "named only on the file's last line"},
        {crlf({"x", "HOB", "DEF_SIGN", "m"}), 2, 2, "profile HOB begun here has no END"},
        {crlf({"HOB", "DEF_SIGN"}), 2, 1, "no END"},
        {crlf({"HOB", "BOARD_01", "01A", "x", "END", "BOARD_END"}), 2, 1, "no END"},
        {crlf({"HOB", "c", "SIGN_04", "a", "SIGN_END"}), 3, 3, "SIGN_04 block begun here"},
        {crlf({"HOB", "SIGN_01", "a"}), 3, 2, "SIGN_01"},
        {crlf({"HOB", "BOARD_01", "01A", "x", "END"}), 4, 3, "entry 01 of BOARD_01"},
        {crlf({"HOB", "BOARD_02", "05A"}), 4, 3, "entry 05 of BOARD_02"},
        {crlf({"HOB", "BOARD_01", "21A", "x", "END", "BOARD_END", "END"}), 4, 3, "entry number 21 of BOARD_01 is outside 0 to 20"},
        {crlf({"HOB", "BOARD_01", "01A", "END", "-1A", "x", "END", "BOARD_END", "END"}), 4, 5, "entry number -1"},
        {crlf({"HOB", "", "LINE_10", "A", "LINE_END"}), 5, 3, "LINE_10 block begun here"},
    };
    for (const Case& c : cases) {
        Fatal f = fails(c.text);
        EXPECT_EQ(f.text, kBad + std::to_string(c.number) + "\n") << c.text;
        EXPECT_TRUE(f.encoded);
        EXPECT_EQ(f.stream, Stream::out);
        std::string where = "TELKA.CFG:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(f.diagnostic.rfind(where, 0), 0u) << f.diagnostic << " wanted " << where;
        EXPECT_NE(f.diagnostic.find(c.says), std::string::npos) << f.diagnostic;
        EXPECT_EQ(f.diagnostic.back(), '\n');
    }
}

TEST_F(ConfigReader, AMissingProfileNamesTheProfilesThereAre) {
    struct Case { std::string text; const char* list; };
    const Case cases[] = {
        {"", " (it holds none)"},
        {crlf({"OTHER", "END"}), " (profiles: OTHER)"},
        // an entry's END inside a board does not end the profile
        {crlf({"nif", "BOARD_01", "01A", "x", "END", "02A", "BOARD_END", "END", "", "Hobby", "END"}),
         " (profiles: NIF, HOBBY)"},
        // a comment above a profile is not one: a name holds no blank
        {crlf({"; my signatures", "OTHER", "this line is ignored", "DEF_SIGN", "*", "END", "; the end", "", "NIF", "END"}),
         " (profiles: OTHER, NIF)"},
    };
    for (const Case& c : cases) {
        Fatal f = fails(c.text);
        EXPECT_TRUE(f.profile_missing);
        EXPECT_EQ(f.text, kBad + "1\n");
        EXPECT_EQ(f.diagnostic, std::string("TELKA.CFG: no profile HOB") + c.list +
                                    "; the profile is the message file's name without its extension\n");
    }
}

TEST_F(ConfigReader, ProfileEndMayBeTheLastLineWithoutLineEnd) {
    EXPECT_EQ(load("HOB\r\nDEF_SIGN\r\nm\r\nEND").marker_line, "m");
}

}  // namespace
}  // namespace telka
