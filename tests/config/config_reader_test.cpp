#include "config/config_reader.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "console/convert_advice.h"
#include "system/testing/platform_memory.h"
#include "text/random.h"
#include "japanese_texts.h"
#include "test_util.h"

namespace telka {
namespace {


using testing::crlf;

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
        return config_load(fs, rng, Folder(), profile);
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
    EXPECT_EQ(t.boards[1].name, "CHAT");
    EXPECT_EQ(t.boards[1].entry_count, 2);
    EXPECT_EQ(t.boards[1].entry[1], (SignatureTables::Signature{"", "-- chat signature one --", "", ""}));
    EXPECT_EQ(t.boards[1].entry[2],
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
    expected.boards[1].name = "CHAT";
    expected.boards[1].entry_count = 2;
    expected.boards[1].entry[1] = t.boards[1].entry[1];
    expected.boards[1].entry[2] = t.boards[1].entry[2];
    expected.exclude_count = 1;
    expected.exclude_list[1] = "NOTICE";
    EXPECT_EQ(t.sign_table, expected.sign_table);
    EXPECT_EQ(t.boards, expected.boards);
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
    EXPECT_EQ(t.boards[2].name, "B");

    t = load(crlf({"HOB", "BOARD_01", "01A", "x", "END", "03A", "y", "END", "02B", "z", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.boards[1].entry_count, 2);
    EXPECT_EQ(t.boards[1].name, "B");  // the name given last
    EXPECT_EQ(t.boards[1].entry[3][1], "y");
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
    EXPECT_EQ(t.boards[1].name, "X");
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
    EXPECT_EQ(t.boards[1].name, " CHAT");
    EXPECT_EQ(t.boards[1].entry[1], (SignatureTables::Signature{"", "", "second", ""}));
    // END right after a third line and a blank line between entries are entry headers (entry 0)
    t = load(crlf({"HOB", "BOARD_01", "01A", "a", "b", "c", "END", "x", "END", "", "y", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.boards[1].entry_count, 0);
    EXPECT_EQ(t.boards[1].entry[1], (SignatureTables::Signature{"", "a", "b", "c"}));
    EXPECT_EQ(t.boards[1].entry[0][1], "y");
    EXPECT_EQ(t.boards[1].name, "");
    // without its END, a fourth line is the next entry header
    t = load(crlf({"HOB", "BOARD_01", "01A", "a", "b", "c", "02B", "d", "END", "BOARD_END", "END"}));
    EXPECT_EQ(t.boards[1].entry_count, 2);
    EXPECT_EQ(t.boards[1].entry[2][1], "d");
    // a board block without entries keeps what an earlier block of that number set
    t = load(crlf({"HOB", "BOARD_01", "02A", "a", "END", "BOARD_END", "BOARD_01", "BOARD_END", "END"}));
    EXPECT_EQ(t.boards[1].entry_count, 2);
    EXPECT_EQ(t.boards[1].name, "A");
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
    EXPECT_EQ(t.boards[1].name, long_line);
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
        std::string where = "telka: TELKA.CFG:" + std::to_string(c.line) + ": ";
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
        EXPECT_EQ(f.text, kBad + "1\n");
        EXPECT_EQ(f.diagnostic, std::string("telka: TELKA.CFG: no profile HOB") + c.list +
                                    "; the profile is the message file's name without its extension\n");
        // a result of the reading, for the caller to weigh, not an ending
        ConfigRead r;
        ConfigFile cfg(fs, Folder());
        config_read(cfg, rng, "HOB", r);
        EXPECT_EQ(r.no_profile, f.diagnostic);
        EXPECT_EQ(r.profile_line, 0);
    }
}

// A NUL byte is never text: a file of zeros (a sparse file, a crash's leftover) is refused at its
// first buffer rather than read as one line that grows with the file; zeros after a Ctrl-Z are
// padding, as in a message file.
TEST_F(ConfigReader, ANulByteIsRefusedPaddingAfterACtrlZIsNot) {
    struct Case { std::string text; std::string says; };
    const Case cases[] = {
        {std::string(1 << 20, '\0'), "telka: TELKA.CFG:1: a NUL byte: this is not Shift-JIS text\n"},
        {kExample + std::string("x\0y\r\n", 5), "telka: TELKA.CFG:30: a NUL byte: this is not Shift-JIS text\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(c.text).text, c.says) << c.says;
    EXPECT_EQ(load(kExample + "\x1A" + std::string(100, '\0')).marker_line, "*SIG*");
}

// TELKA.CFG saved as "Unicode" (UTF-16, as Notepad saves it, with its mark or without) is named
// so, with how to convert it, not as a NUL byte.
TEST_F(ConfigReader, Utf16IsNamedWithTheWayToConvertIt) {
    auto wide = [](const std::string& text, bool low_first) {
        std::string out;
        for (char c : text) out += low_first ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    const std::string says = "telka: TELKA.CFG: the file is UTF-16 text (a \"Unicode\" text), and telka reads TELKA.CFG "
                             "in Shift-JIS or UTF-8; ";
    struct Case { std::string text; std::string says; };
    const Case cases[] = {
        {"\xFF\xFE" + wide(kExample, true), says + convert_advice(ForeignText::utf16_marked) + "\n"},
        {"\xFE\xFF" + wide(kExample, false), says + convert_advice(ForeignText::utf16_marked) + "\n"},
        {wide(kExample, true), says + convert_advice(ForeignText::utf16le) + "\n"},
        {wide(kExample, false), says + convert_advice(ForeignText::utf16be) + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(c.text).text, c.says);
}

// A file of a hundred thousand profiles: the list is a screenful, and says how many it leaves out.
TEST_F(ConfigReader, AMissingProfileAmongManyListsAScreenful) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += 'P';  // in three steps: GCC 12 sees a false overlap in a "+" chain here
        text += std::to_string(i);
        text += "\r\nEND\r\n";
    }
    Fatal f = fails(text);
    EXPECT_LT(f.diagnostic.size(), 1920u) << "more than a screen of 80 by 24";
    EXPECT_EQ(f.diagnostic.rfind("telka: TELKA.CFG: no profile HOB (profiles: P0, P1, P2, ", 0), 0u) << f.diagnostic;
    const auto listed = static_cast<std::size_t>(std::count(f.diagnostic.begin(), f.diagnostic.end(), ','));
    EXPECT_NE(f.diagnostic.find(", and " + std::to_string(100000 - listed) + " more); the profile is"), std::string::npos)
        << f.diagnostic;
}

TEST_F(ConfigReader, ProfileEndMayBeTheLastLineWithoutLineEnd) {
    EXPECT_EQ(load("HOB\r\nDEF_SIGN\r\nm\r\nEND").marker_line, "m");
}

}  // namespace
}  // namespace telka

namespace telka {
namespace {

// The warnings told, as a list.
struct Collected : Warnings {
    std::vector<Warning> all;
    void add(Warning w) noexcept override { all.push_back(std::move(w)); }
};

// The same profile in Shift-JIS and in UTF-8: a marker, a board and an exclusion in Japanese,
// and a wave dash, which UTF-8 text writes in its JIS form (U+301C) and code page 932 holds as
// 0x8160.
const std::string kSjisProfile = crlf({
    "HOB", "DEF_SIGN", "\x81\x96\x8F\x90\x96\xBC\x81\x96",              // ＊署名＊
    "SIGN_01", "\x81\x60\x8E\x52\x93\x63\x81\x60", "SIGN_END",          // 〜山田〜
    "BOARD_01", "01\x8E\x47\x92\x6B", "\x81\x79\x8E\x47\x92\x6B\x81\x7A", "END", "BOARD_END",  // 01雑談, 【雑談】
    "LINE_01", "\x8C\xF6\x8E\xAE", "LINE_END",                          // 公式
    "END",
});
const std::string kUtf8Profile = crlf({
    "HOB", "DEF_SIGN", "＊署名＊", "SIGN_01", "\xE3\x80\x9C山田\xE3\x80\x9C", "SIGN_END",
    "BOARD_01", "01雑談", "【雑談】", "END", "BOARD_END", "LINE_01", "公式", "LINE_END", "END",
});

void expect_same_tables(const SignatureTables& a, const SignatureTables& b) {
    EXPECT_EQ(a.marker_line, b.marker_line);
    EXPECT_EQ(a.sign_table, b.sign_table);
    EXPECT_EQ(a.sign_count, b.sign_count);
    EXPECT_EQ(a.boards, b.boards);
    EXPECT_EQ(a.board_count, b.board_count);
    EXPECT_EQ(a.exclude_list, b.exclude_list);
    EXPECT_EQ(a.exclude_count, b.exclude_count);
}

struct Utf8Config : ::testing::Test {
    MemoryPlatform fs;
    Random rng;
    Collected warnings;
    ConfigRead read(const std::string& text) {
        fs.put("TELKA.CFG", text);
        warnings.all.clear();
        ConfigRead r;
        ConfigFile cfg(fs, Folder());
        config_read(cfg, rng, "HOB", r, nullptr, &warnings);
        return r;
    }
    Fatal fails(const std::string& text) {
        return testing::expect_fatal([&] { read(text); }, kExitInput);
    }
};

TEST_F(Utf8Config, IsReadAsTheShiftJisItStandsFor) {
    ConfigRead sjis = read(kSjisProfile);
    EXPECT_FALSE(sjis.utf8);
    EXPECT_EQ(sjis.tables.exclude_list[1], "\x8C\xF6\x8E\xAE");
    for (const std::string& utf8 : {kUtf8Profile, "\xEF\xBB\xBF" + kUtf8Profile}) {
        ConfigRead r = read(utf8);
        EXPECT_TRUE(r.utf8);
        expect_same_tables(r.tables, sjis.tables);
        EXPECT_TRUE(warnings.all.empty()) << warnings.all.front().text;
    }
    // a byte-order mark and nothing beyond ASCII: the mark says UTF-8, and hides no name
    ConfigRead r = read("\xEF\xBB\xBF" + crlf({"HOB", "DEF_SIGN", "*SIG*", "END"}));
    EXPECT_TRUE(r.utf8);
    EXPECT_EQ(r.tables.marker_line, "*SIG*");
}

// Shift-JIS is read as it always was, also where a line of it happens to be valid UTF-8:
// half-width katakana can form two-byte sequences, which do not count.
TEST_F(Utf8Config, ShiftJisStaysAsItIs) {
    const std::string katakana = "\xC2\xB1\xC3\xA1";  // ﾂｱﾃｧ, also valid UTF-8 "±á"
    ConfigRead r = read(crlf({"HOB", "DEF_SIGN", katakana.c_str(), "END"}));
    EXPECT_FALSE(r.utf8);
    EXPECT_EQ(r.tables.marker_line, katakana);
    // an ASCII-only file is the same in both
    EXPECT_FALSE(read(crlf({"HOB", "DEF_SIGN", "*SIG*", "END"})).utf8);
    // and a Shift-JIS file with kanji never is UTF-8
    r = read(kSjisProfile);
    EXPECT_FALSE(r.utf8);
    EXPECT_EQ(r.tables.sign_table[1][1], "\x81\x60\x8E\x52\x93\x63\x81\x60");
}

TEST_F(Utf8Config, RefusalsNameTheirLines) {
    struct Case { std::string text; const char* says; };
    const Case cases[] = {
        // UTF-8 on line 3, Shift-JIS (公式) on line 6
        {crlf({"HOB", "DEF_SIGN", "＊署名＊", "LINE_01", "x", "\x8C\xF6\x8E\xAE", "LINE_END", "END"}),
         "telka: TELKA.CFG:3: this line is UTF-8 text, but line 6 is not UTF-8"},
        // the Shift-JIS line first: the UTF-8 one is still found
        {crlf({"HOB", "\x8C\xF6\x8E\xAE", "DEF_SIGN", "＊署名＊", "END"}),
         "telka: TELKA.CFG:4: this line is UTF-8 text, but line 2 is not UTF-8"},
        {"\xEF\xBB\xBF" + crlf({"HOB", "DEF_SIGN", "\x81\x96", "END"}),
         "telka: TELKA.CFG:1: the file begins with a UTF-8 byte-order mark, but line 3 is not UTF-8"},
        {"\xEF\xBB\xBF\x8C\xF6\r\n", "telka: TELKA.CFG:1: the file begins with a UTF-8 byte-order mark, but line 1 is not"},
        // a character that Shift-JIS cannot hold: an emoji, and é
        {crlf({"HOB", "DEF_SIGN", "署名", "SIGN_01", "ok \xF0\x9F\x98\x80", "END"}), "telka: TELKA.CFG:5: U+1F600 has no Shift-JIS form"},
        {crlf({"HOB", "SIGN_01", "caf\xC3\xA9 署名", "END"}), "telka: TELKA.CFG:3: U+00E9 has no Shift-JIS form"},
    };
    for (const Case& c : cases) {
        Fatal f = fails(c.text);
        EXPECT_EQ(f.text.rfind(c.says, 0), 0u) << f.text;
        EXPECT_EQ(f.stream, Stream::err);
        EXPECT_FALSE(f.encoded);
        EXPECT_EQ(f.text.back(), '\n');
    }
}

// The encoding of TELKA.CFG is judged as a message file's: Shift-JIS words that are valid UTF-8
// by accident stay Shift-JIS, byte for byte; UTF-8 text is converted; EUC-JP and ISO-2022-JP
// are refused.
TEST_F(Utf8Config, TheEncodingIsJudgedByTheWholeFile) {
    using namespace words;
    const std::string profile_end = crlf({"SIGN_END", "END"});
    auto with_signature = [&](std::initializer_list<std::string> lines) {
        std::string text = crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01"});
        for (const std::string& l : lines) text += l + "\r\n";
        return text + profile_end;
    };
    struct Case { const char* what; std::string text; bool utf8; std::string first_line; };
    const Case kept[] = {
        {"眩惑", with_signature({kGenwaku}), false, kGenwaku},
        {"茹で汁", with_signature({kYudejiru}), false, kYudejiru},
        {"諤々", with_signature({kGakugaku}), false, kGakugaku},
        {"爛々", with_signature({kRanran}), false, kRanran},
        {"諷刺", with_signature({kFushi}), false, kFushi},
        {"the words on three lines", with_signature({kGenwaku, kGakugaku, kRanran}), false, kGenwaku},
        {"prose and one such word", kSjisProfile + crlf({"RAN", "DEF_SIGN", "*", "SIGN_01", kRanran}) + profile_end,
         false, ""},
        {"half-width katakana", with_signature({kHalfWidth1, kHalfWidth2}), false, kHalfWidth1},
        {"half-width katakana and a kanji of first byte 0x8F", with_signature({kHalfWidthKanji}), false, kHalfWidthKanji},
        // its UTF-8 reading wins by a little, not enough to make a second encoding
        {"閨房 among Shift-JIS lines", with_signature({kProse1, kKeibou}), false, kProse1},
        {"UTF-8 prose", with_signature({kUtf8Prose1, kUtf8Prose2}), true,
         "\x8D\xA1\x93\xFA\x82\xCD\x97\xC7\x82\xA2\x93V\x8B" "C\x82\xC5\x82\xB7\x81" "B"},
        {"UTF-8, one word", with_signature({kUtf8Nihon}), true, "\x93\xFA\x96{"},
        {"UTF-8, one word that is EUC-JP too", with_signature({kUtf8Hitogomi}), true, "\x90\x6C\x8D\x9E"},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.what);
        ConfigRead r = read(c.text);
        EXPECT_EQ(r.utf8, c.utf8);
        if (!c.first_line.empty()) {
            EXPECT_EQ(r.tables.sign_table[1][1], c.first_line);
        }
    }
    EXPECT_EQ(read(kSjisProfile + crlf({"RAN", "DEF_SIGN", "*", "SIGN_01", kRanran}) + profile_end)
                  .tables.sign_table[1][1],
              "\x81\x60\x8E\x52\x93\x63\x81\x60");
    struct Refusal { const char* what; std::string text; std::string says; };
    const Refusal refused[] = {
        {"EUC-JP", with_signature({kEuc1, kEuc2}),
         "telka: TELKA.CFG:5: the file is EUC-JP text, and telka reads Shift-JIS text; " +
             convert_advice(ForeignText::euc_jp) + "\n"},
        {"neither Shift-JIS nor EUC-JP", with_signature({kGb18030}),
         "telka: TELKA.CFG:5: the file is not Shift-JIS text, which telka reads: its bytes are those of EUC-JP without "
         "kana, or of Chinese or Korean text (GB18030, EUC-KR); convert it to Shift-JIS (CP932) from the encoding it "
         "was saved in first; if it is Shift-JIS all the same (its Japanese only half-width katakana), run telka with "
         "--assume-shift-jis\n"},
        {"ISO-2022-JP", with_signature({kJis1, kJis2}),
         "telka: TELKA.CFG:5: this line holds the escape sequences of ISO-2022-JP (the JIS code of mail), and telka reads "
         "Shift-JIS text; " + convert_advice(ForeignText::iso2022_jp) + "\n"},
        // a line that is plainly UTF-8 among Shift-JIS ones
        {"UTF-8 among Shift-JIS", kSjisProfile + crlf({"RAN", "DEF_SIGN", kUtf8Prose1, "END"}),
         "telka: TELKA.CFG:18: this line is UTF-8 text, but line 3 is not UTF-8"},
        {"CR-only line ends", "HOB\rDEF_SIGN\r*SIG*\rEND\r",
         "telka: TELKA.CFG: its lines end with CR alone (as old Mac editors save them); telka reads CR LF or LF line "
         "ends\n"},
        // one such line would be joined to the next: its block end lost, or a header
        {"a line ended by CR alone", "HOB\r\nSIGN_01\r\n-- one --\rSIGN_END\r\nSIGN_02\r\n-- two --\r\nSIGN_END\r\nEND\r\n",
         "telka: TELKA.CFG:3: a line ends with CR alone here; telka reads CR LF or LF line ends\n"},
        {"a CR inside a line", "HOB\r\nDEF_SIGN\r\n*S\rIG*\r\nEND\r\n",
         "telka: TELKA.CFG:3: a line ends with CR alone here; telka reads CR LF or LF line ends\n"},
        {"CRs that begin a line", "HOB\r\n\r\rDEF_SIGN\r\n*SIG*\r\nEND\r\n",
         "telka: TELKA.CFG:2: a line ends with CR alone here; telka reads CR LF or LF line ends\n"},
    };
    for (const Refusal& c : refused) {
        SCOPED_TRACE(c.what);
        Fatal f = fails(c.text);
        EXPECT_EQ(f.text.rfind(c.says, 0), 0u) << f.text;
    }
    // CRs before an LF are dropped, as they always were
    EXPECT_EQ(read("HOB\r\nDEF_SIGN\r\n*SIG*\r\r\nEND\r\n").tables.marker_line, "*SIG*");
}

// --assume-shift-jis: TELKA.CFG is Shift-JIS whatever it looks like, but for a byte-order mark.
TEST_F(Utf8Config, AssumedShiftJisIsReadByteForByte) {
    using namespace words;
    auto assumed = [&](const std::string& text) {
        fs.put("TELKA.CFG", text);
        ConfigRead r;
        r.reading.as_shift_jis = true;
        ConfigFile cfg(fs, Folder());
        config_read(cfg, rng, "HOB", r, nullptr, &warnings);
        return r;
    };
    const std::string utf8 = crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", kUtf8Prose1, "SIGN_END", "END"});
    ConfigRead r = assumed(utf8);
    EXPECT_FALSE(r.utf8);
    EXPECT_EQ(r.tables.sign_table[1][1], kUtf8Prose1);
    // 譬ｴ, one line of a TELKA.CFG of ASCII, is UTF-8 栴 unless told
    const std::string kanji_kana = crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", kSjisKanjiKana, "SIGN_END", "END"});
    EXPECT_TRUE(read(kanji_kana).utf8);
    r = assumed(kanji_kana);
    EXPECT_FALSE(r.utf8);
    EXPECT_EQ(r.tables.sign_table[1][1], kSjisKanjiKana);
    // EUC-JP and a second encoding are no longer refused, and a mark still says UTF-8
    EXPECT_FALSE(assumed(crlf({"HOB", "DEF_SIGN", kEuc1, "END"})).utf8);
    EXPECT_FALSE(assumed(crlf({"HOB", "DEF_SIGN", kUtf8Prose1, "SIGN_01", kProse1, "SIGN_END", "END"})).utf8);
    r = assumed("\xEF\xBB\xBF" + kUtf8Profile);
    EXPECT_TRUE(r.utf8);
    EXPECT_EQ(r.tables.exclude_list[1], "\x8C\xF6\x8E\xAE");
}

// One line of one UTF-8 character among Shift-JIS lines is too close to call: 譬ｴ is a kanji and
// a half-width katakana, and valid UTF-8 栴. The file stays Shift-JIS, not two encodings.
TEST_F(Utf8Config, OneCloseLineAmongShiftJisIsShiftJis) {
    using namespace words;
    ConfigRead r = read(crlf({"HOB", "DEF_SIGN", kProse1, "SIGN_01", kSjisKanjiKana, "SIGN_END", "END"}));
    EXPECT_FALSE(r.utf8);
    EXPECT_EQ(r.tables.sign_table[1][1], kSjisKanjiKana);
    // two UTF-8 words on the line stand out
    Fatal f = fails(crlf({"HOB", "DEF_SIGN", kProse1, "SIGN_01", kUtf8Rose + " " + kUtf8Coffee, "SIGN_END", "END"}));
    EXPECT_EQ(f.text.rfind("telka: TELKA.CFG:5: this line is UTF-8 text, but line 3 is not UTF-8", 0), 0u) << f.text;
}

// Where a file is read as UTF-8 is decided by all of it, not by the profile alone.
TEST_F(Utf8Config, TheWholeFileCounts) {
    Fatal f = fails(crlf({"HOB", "DEF_SIGN", "*SIG*", "END", "OTHER", "DEF_SIGN", "\x8C\xF6", "END", "THIRD", "署名", "END"}));
    EXPECT_EQ(f.text.rfind("telka: TELKA.CFG:10: this line is UTF-8 text, but line 7 is not UTF-8", 0), 0u) << f.text;
}

}  // namespace
}  // namespace telka

namespace telka {
namespace {

struct ConfigSlips : ::testing::Test {
    MemoryPlatform fs;
    Random rng;
    // Also when the slip makes the profile fail to load.
    std::vector<Warning> warnings_of(const std::string& text) {
        fs.put("TELKA.CFG", text);
        Collected w;
        ConfigRead r;
        try {
            ConfigFile cfg(fs, Folder());
            config_read(cfg, rng, "HOB", r, nullptr, &w);
        } catch (const Fatal&) {
        }
        return w.all;
    }
};

// A keyword or an entry header where a signature line may stand is read as one: the block
// before it has no end line. Each is named with what it was read as, and the fix.
TEST_F(ConfigSlips, AKeywordReadAsASignatureLine) {
    struct Case { std::vector<const char*> profile; int line; const char* text; };  // after four lines
    const Case cases[] = {
        {{"BOARD_01", "01CHAT", "one", "02CHAT", "two", "END", "BOARD_END"}, 8,
         "TELKA.CFG:8: warning: 02CHAT is read as line 2 of entry 01 of BOARD_01; an entry of fewer than three lines "
         "ends with END"},
        // the manual page's old example: two lines, then BOARD_END as the third
        {{"BOARD_01", "01CHAT", "one", "END", "02chat", "two", "second", "BOARD_END", "END", "BOARD_END"}, 12,
         "TELKA.CFG:12: warning: BOARD_END is read as line 3 of entry 02 of BOARD_01; an entry of fewer than three "
         "lines ends with END"},
        {{"SIGN_01", "one", "SIGN_02", "two", "SIGN_END"}, 7,
         "TELKA.CFG:7: warning: SIGN_02 is read as line 2 of SIGN_01; a signature of fewer than three lines ends with "
         "SIGN_END"},
        {{"SIGN_01", "one", "two", "def_sign", "*SIG*"}, 8, "def_sign is read as line 3 of SIGN_01"},
        {{"BOARD_01", "01CHAT", "LINE_01", "END", "BOARD_END"}, 7, "LINE_01 is read as line 1 of entry 01 of BOARD_01"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> lines = {"HOB", "SIGN_09", "general", "SIGN_END"};
        lines.insert(lines.end(), c.profile.begin(), c.profile.end());
        lines.push_back("END");
        std::string text;
        for (const char* l : lines) text += std::string(l) + "\r\n";
        std::vector<Warning> w = warnings_of(text);
        auto it = std::find_if(w.begin(), w.end(), [](const Warning& x) { return x.kind == ConfigWarning::keyword_as_line; });
        ASSERT_NE(it, w.end()) << text;
        EXPECT_EQ(it->line, c.line) << it->text;
        EXPECT_NE(it->text.find(c.text), std::string::npos) << it->text;
    }
    // lines that only look like one stay quiet: a date, another board's header, a third line
    for (const char* profile : {"BOARD_01\r\n01CHAT\r\n2024 spring\r\n01NEWS\r\nEND\r\nBOARD_END\r\n",
                                "SIGN_01\r\na\r\nb\r\nc\r\nSIGN_END\r\n"}) {
        for (const Warning& x : warnings_of("HOB\r\nSIGN_09\r\ng\r\nSIGN_END\r\n" + std::string(profile) + "END\r\n"))
            EXPECT_NE(x.kind, ConfigWarning::keyword_as_line) << x.text;
    }
}

// When the profile then fails to load, the slip is named as the cause.
TEST_F(ConfigSlips, AFailureNamesTheSlipAsItsCause) {
    fs.put("TELKA.CFG", crlf({"HOB", "DEF_SIGN", "*SIG*", "BOARD_01", "01CHAT", "one", "END", "02CHAT", "two", "second",
                              "BOARD_END", "LINE_01", "NOTICE", "LINE_END", "END"}));
    Fatal f = testing::expect_fatal([&] { config_load(fs, rng, Folder(), "HOB"); }, kExitInput);
    EXPECT_EQ(f.diagnostic.substr(f.diagnostic.find('\n') + 1),
              "telka: TELKA.CFG:11: the likely cause: BOARD_END is read as line 3 of entry 02 of BOARD_01; an entry of fewer "
              "than three lines ends with END\n");
    // and what was read before the failure is there for a listing
    ConfigRead r;
    Collected w;
    ConfigFile cfg(fs, Folder());
    EXPECT_THROW(config_read(cfg, rng, "HOB", r, nullptr, &w), Fatal);
    EXPECT_EQ(r.profile_line, 1);
    EXPECT_EQ(r.tables.marker_line, "*SIG*");
    EXPECT_EQ(r.tables.boards[1].entry[2][3], "BOARD_END");
    ASSERT_FALSE(w.all.empty());
    EXPECT_EQ(w.all.front().line, 11);
}

TEST_F(ConfigSlips, NoGeneralSignatures) {
    for (const char* profile : {"", "SIGN_01\r\n\r\nSIGN_END\r\n", "SIGN_02\r\nx\r\nSIGN_END\r\nSIGN_01\r\nSIGN_END\r\n"}) {
        std::vector<Warning> w =
            warnings_of("HOB\r\nDEF_SIGN\r\n*SIG*\r\n" + std::string(profile) +
                        "BOARD_01\r\n01CHAT\r\nchat\r\nEND\r\nBOARD_END\r\nEND\r\n");
        ASSERT_EQ(w.size(), 1u) << profile;
        EXPECT_EQ(w[0].kind, ConfigWarning::no_general);
        EXPECT_EQ(w[0].text, "TELKA.CFG:1: warning: the profile HOB has no general signature with a line, so a marker "
                             "line that falls back to them (in a mail, or in a message to a board without signatures "
                             "of its own) is deleted");
    }
    EXPECT_TRUE(warnings_of("HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_02\r\n\r\nSIGN_END\r\nSIGN_01\r\nx\r\nSIGN_END\r\nEND\r\n").empty());
}

TEST_F(ConfigSlips, ABlankAtTheEdgeOfABoardName) {
    struct Case { const char* header; const char* says; };
    const Case cases[] = {
        {"01 CHAT", "BOARD_01: the board name \" CHAT\" begins with a blank"},
        {"01\tCHAT", "begins with a blank"},
        {"01\x81\x40\x8E\x47\x92\x6B", "begins with a blank"},         // 　雑談
        {"01\x8E\x47\x92\x6B\x81\x40", "ends with a full-width blank"},  // 雑談　
    };
    for (const Case& c : cases) {
        std::vector<Warning> w = warnings_of(crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "g", "SIGN_END", "BOARD_01", "01CHAT",
                                                         "a", "END", c.header, "b", "END", "BOARD_END", "END"}));
        ASSERT_EQ(w.size(), 1u) << c.header;
        EXPECT_EQ(w[0].kind, ConfigWarning::blank_in_name);
        EXPECT_EQ(w[0].line, 11);
        EXPECT_NE(w[0].text.find(c.says), std::string::npos) << w[0].text;
    }
    // only the name the board keeps counts; and a name whose last bytes are 0x81 0x40 ends with
    // no full-width blank when that 0x81 ends a double-byte character
    for (const char* last : {"01CHAT", "01\x88\x81@"}) {
        EXPECT_TRUE(warnings_of(crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "g", "SIGN_END", "BOARD_01", "01 CHAT", "a", "END", last,
                                      "b", "END", "BOARD_END", "END"}))
                        .empty())
            << last;
    }
}

}  // namespace
}  // namespace telka

namespace telka {
namespace {

// A line longer than any a profile can use keeps its first 64 KiB, cut where a character ends
// (of Shift-JIS, and of UTF-8 in a UTF-8 file), with a warning for each line of the profile;
// the lines after it are read as before, and a long line of another profile says nothing.
TEST_F(ConfigSlips, ALineLongerThanAProfileCanUseKeepsItsStart) {
    std::string hiragana;  // あ: its first byte 0x82 is never where a UTF-8 character ends
    for (int i = 0; i < 40000; ++i) hiragana += "\x82\xA0";
    std::string utf8;  // あ in UTF-8
    for (int i = 0; i < 30000; ++i) utf8 += "\xE3\x81\x82";
    const struct Case {
        std::string text;
        std::string marker, sign;
    } cases[] = {
        {"OTHER\r\n" + std::string(70000, 'o') + "\r\nEND\r\nHOB\r\nDEF_SIGN\r\na" + hiragana + "  \r\nSIGN_01\r\n" +
             std::string(70000, 'b') + "\r\nSIGN_END\r\nEND\r\n",
         "a" + hiragana.substr(0, 65534), std::string(65536, 'b')},
        {"HOB\r\nDEF_SIGN\r\n" + utf8 + "\r\nSIGN_01\r\n" + std::string(70000, 'b') + "\r\nSIGN_END\r\nEND\r\n", "", ""},
    };
    for (const Case& c : cases) {
        fs.put("TELKA.CFG", c.text);
        Collected w;
        ConfigRead r;
        ConfigFile cfg(fs, Folder());
        config_read(cfg, rng, "HOB", r, nullptr, &w);
        const std::string& marker = r.tables.marker_line;
        const std::string& sign = r.tables.sign_table[1][1];
        if (c.marker.empty()) {  // UTF-8: cut at the end of a character, and read as Shift-JIS
            EXPECT_TRUE(r.utf8);
            EXPECT_EQ(marker, hiragana.substr(0, 65532 / 3 * 2));  // 65532 ends a character in both readings
        } else {
            EXPECT_EQ(marker, c.marker);
            EXPECT_EQ(sign, c.sign);
        }
        std::vector<int> lines;
        for (const Warning& x : w.all)
            if (x.kind == ConfigWarning::long_line) lines.push_back(x.line);
        EXPECT_EQ(lines, (c.marker.empty() ? std::vector<int>{3, 5} : std::vector<int>{6, 8}));
    }
}

// Each slip is warned about on the line that is wrong, naming the keyword it resembles; the
// boards a slip loses are kept for the run's closing line.
TEST(ConfigSlipTable, TheLineThatIsWrongAndWhatItMeant) {
    struct Case { std::vector<const char*> profile; int line; const char* says; const char* lost; };  // after three lines
    const Case cases[] = {
        {{"SIGN_01", "one", "SIGNEND", "BOARD_01", "01CHAT", "c", "END", "BOARD_END"}, 6,
         "\"SIGNEND\" is read as a signature line of SIGN_01; did you mean SIGN_END?", ""},
        {{"SIGN_1", "one", "SIGN_02", "two", "SIGN_END"}, 4, "\"SIGN_1\" is not a keyword, and is ignored; did you mean SIGN_01?", ""},
        {{"sign_01", "one", "Sign_Edn"}, 6, "\"Sign_Edn\" is read as a signature line of SIGN_01; did you mean SIGN_END?", ""},
        {{"DEFSIGN", "*SIG*"}, 4, "\"DEFSIGN\" is not a keyword, and is ignored; did you mean DEF_SIGN?", ""},
        {{"LINE_3", "NOTICE", "LINE_END"}, 4, "did you mean LINE_03?", ""},
        {{"BOARD_01", "01CHAT", "c", "BOARDEND", "END", "BOARD_END"}, 7,
         "\"BOARDEND\" is read as a signature line of entry 01 of BOARD_01; did you mean BOARD_END?", ""},
        {{"SIGN_25", "x", "SIGN_END"}, 4, "\"SIGN_25\" looks like a keyword but is not one", ""},
        // a board block that the slip loses, and the name it meant
        {{"BOARD_1", "01CHAT", "c", "END", "BOARD_END"}, 4, "did you mean BOARD_01?",
         "CHAT 4 board CHAT was passed over, as \"BOARD_1\" is not a keyword"},
        {{"BOARD_01", "01NEWS", "n", "BOARD_END", "BOARD_02", "01CHAT", "c", "END", "BOARD_END"}, 7,
         "BOARD_END is read as line 2 of entry 01 of BOARD_01",
         "CHAT 8 board CHAT was read as line 3 of entry 01 of BOARD_01NEWS 9 board NEWS was renamed CHAT by line 9"},
        {{"SIGN_01", "one", "board_02", "01CHAT", "c", "END"}, 6, "board_02 is read as line 2 of SIGN_01",
         "CHAT 6 board CHAT was read as line 2 of SIGN_01"},
        // entry 00: stored, never drawn
        {{"BOARD_01", "01CHAT", "a", "END", "00CHAT", "b", "END", "BOARD_END"}, 8,
         "BOARD_01: entry 00 is never drawn (entries are numbered from 01), and as the board's last entry it makes the "
         "count 0",
         ""},
        {{"BOARD_01", "00CHAT", "b", "END", "01CHAT", "a", "END", "BOARD_END"}, 5,
         "BOARD_01: entry 00 is never drawn: entries are numbered from 01", ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> lines = {"HOB", "DEF_SIGN", "*SIG*"};
        lines.insert(lines.end(), c.profile.begin(), c.profile.end());
        lines.push_back("END");
        std::string text;
        for (const char* l : lines) text += std::string(l) + "\r\n";
        MemoryPlatform fs;
        fs.put("TELKA.CFG", text);
        Random rng;
        Collected w;
        ConfigRead r;
        try {
            ConfigFile cfg(fs, Folder());
            config_read(cfg, rng, "HOB", r, nullptr, &w);
        } catch (const Fatal&) {
        }
        auto it = std::find_if(w.all.begin(), w.all.end(), [&](const Warning& x) { return x.text.find(c.says) != std::string::npos; });
        ASSERT_NE(it, w.all.end()) << c.says;
        EXPECT_EQ(it->line, c.line) << it->text;
        EXPECT_EQ(it->text.rfind("TELKA.CFG:" + std::to_string(c.line) + ": warning: ", 0), 0u) << it->text;
        std::string lost;
        for (const LostBoard& b : r.lost_boards) lost += b.name + " " + std::to_string(b.line) + " " + b.what;
        EXPECT_EQ(lost, c.lost) << c.says;
    }
    // a signature that only reads like one stays quiet
    MemoryPlatform fs;
    fs.put("TELKA.CFG", crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "Line 2 of the office", "Signed", "SIGN_END", "SIGN_02",
                              "Line two", "SIGN_END", "END"}));
    Random rng;
    Collected w;
    config_load(fs, rng, Folder(), "HOB", nullptr, &w);
    EXPECT_TRUE(w.all.empty()) << w.all.front().text;
}

}  // namespace
}  // namespace telka
