#include "files/line_reader.h"

#include <vector>

#include <gtest/gtest.h>

#include "rewrite/text_problems.h"
#include "console/convert_advice.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "text/sjis.h"
#include "japanese_texts.h"
#include "memory_io.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::open_reader;

using testing::expect_fatal;

void read_line(LineReader& in, std::string& line) { line.assign(in.read_text()); }

struct LineReading : ::testing::Test {
    MemoryPlatform fs;
    FaultPlatform faults{fs};  // short reads and failed ones, over fs

    // Every read until the end, with eof() after each.
    std::vector<std::pair<std::string, bool>> read_all(const std::string& bytes) {
        fs.put("in.txt", bytes);
        LineReader in = open_reader(fs, "in.txt");
        std::vector<std::pair<std::string, bool>> reads;
        std::string line;
        do {
            read_line(in, line);
            reads.emplace_back(line, in.eof());
        } while (!reads.back().second && reads.size() < 100);
        return reads;
    }

    // Every line as the scanner reads it: a view, then eof(), then a look at the view.
    std::vector<std::string> views_after_eof(const std::string& path, const BufferTuning& tuning = {}) {
        LineReader in = open_reader(faults, path, tuning);
        std::vector<std::string> got;
        for (;;) {
            std::string_view line = in.read_text();
            bool end = in.eof();
            got.emplace_back(line);
            if (end || got.size() > 100) break;
        }
        return got;
    }
};

using Reads = std::vector<std::pair<std::string, bool>>;

TEST_F(LineReading, TextModeReading) {
    EXPECT_EQ(read_all(""), (Reads{{"", true}}));
    EXPECT_EQ(read_all("A\r\nB"), (Reads{{"A", false}, {"B", true}}));
    EXPECT_EQ(read_all("A\rB\r\n"), (Reads{{"AB", true}}));
    EXPECT_EQ(read_all("A\r\n\x1A"), (Reads{{"A", true}}));
    EXPECT_EQ(read_all("A\r\nB\x1A" "C\r\nD\r\n"), (Reads{{"A", false}, {"B", true}}));
    EXPECT_EQ(read_all("A\n\r\r\r"), (Reads{{"A", true}}));
    EXPECT_EQ(read_all("A\n\n"), (Reads{{"A", false}, {"", true}}));
    EXPECT_EQ(read_all(std::string("A\0B\n", 4)), (Reads{{std::string("A\0B", 3), true}}));
}

TEST_F(LineReading, LongLinesComeWhole) {
    std::string l300(300, 'x');
    std::string l127(127, 'y');
    EXPECT_EQ(read_all(l300 + "\r\n" + l127 + "\r\nz\r\n"),
              (Reads{{l300, false}, {l127, false}, {"z", true}}));
    // longer than the reader's buffer, with CRs on both sides of a buffer boundary
    std::string huge;
    for (int i = 0; i < 40000; ++i) huge += "ab\rcd";
    std::string want;
    for (int i = 0; i < 40000; ++i) want += "abcd";
    EXPECT_EQ(read_all(huge + "\r\nend"), (Reads{{want, false}, {"end", true}}));
}

// Asked to, the reader hands out a line longer than the longest that counts in pieces of about
// that size, through buffers of every size and reads of a few bytes: the pieces make the line
// without its CRs and its trailing blanks, whichever pieces those span; every other line is
// read as before, and no piece is larger than the longest line and a buffer.
TEST_F(LineReading, LongLinesComeInPiecesWithoutTheirTrailingBlanks) {
    const std::string blanks = " \t \x01  \t";
    const std::vector<std::string> lines = {
        "DW;CHAT;s",
        std::string(40, 'x') + blanks + blanks,           // trailing blanks after a long line
        "ab" + std::string(45, ' ') + "cd" + blanks,      // blanks inside it, held back, then given back
        std::string(50, ' '),                             // nothing but blanks
        "*SIG*" + std::string(60, ' '),                   // short once trimmed
        "e\rf" + std::string(30, 'g') + "\r \r" + blanks,  // CRs inside it and among its blanks
        "tail" + std::string(30, 'h') + "  ",             // the last line, without its end
    };
    std::string file;
    for (std::size_t i = 0; i < lines.size(); ++i) file += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    fs.put("in.txt", file);
    auto without_cr = [](std::string s) {
        std::erase(s, '\r');
        return s;
    };
    const std::size_t longest = 8;
    bool pieces_seen = false;
    for (std::size_t size = 4; size <= 40; ++size) {
        for (std::size_t limit : {0, 1, 2, 3, 5}) {
            SCOPED_TRACE("buffer " + std::to_string(size) + ", reads of " + std::to_string(limit));
            LineReader in = open_reader(faults, "in.txt", {size, limit, kSyncBehind, longest});
            in.hand_out_long_lines(0);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                std::string line;
                for (;;) {
                    const std::string_view piece = in.read_text();
                    EXPECT_LE(piece.size(), longest + std::max<std::size_t>(size, 4096)) << i;
                    line += piece;
                    if (!in.line_goes_on()) break;
                    pieces_seen = true;
                    EXPECT_FALSE(piece.empty()) << i;
                }
                EXPECT_EQ(text_rtrim_view(line), text_rtrim_view(without_cr(lines[i]))) << i;
                EXPECT_EQ(in.eof(), i + 1 == lines.size()) << i;
            }
        }
    }
    EXPECT_TRUE(pieces_seen);
}

TEST_F(LineReading, TextViewsSurviveTheLookAhead) {
    // lines that end exactly where a read buffer of 128 KiB ends, so that eof() must refill
    std::string bytes;
    std::vector<std::string> want;
    for (std::size_t len : {131070u, 131072u * 2 - 2 - 131072u, 5u, 131069u}) {
        std::string line(len, static_cast<char>('a' + want.size()));
        bytes += line + "\r\n";
        want.push_back(line);
    }
    bytes += "A\rB";  // a lone CR, and no LF at the end
    want.push_back("AB");
    fs.put("v", bytes);
    EXPECT_EQ(views_after_eof("v", {131072, 0}), want);
}

TEST_F(LineReading, ViewsStayIntactWhateverTheReadSizes) {
    // LF line ends followed by CRs give reads that hold nothing but CRs after a line
    const std::string text = "DW;CHAT;a\r\nab\n\r\r\r\r\r\r\r\r*SIG*\r\n\r\n" + std::string(40, 'q') +
                             "\n\r\r\r\r/ES\r\nlast";
    const std::vector<std::string> want = {"DW;CHAT;a", "ab", "*SIG*", "", std::string(40, 'q'), "/ES", "last"};
    fs.put("short", text);
    for (std::size_t limit = 1; limit <= 7; ++limit) {
        for (std::size_t buffer : {std::size_t{8}, std::size_t{64}, kBufferSize}) {
            EXPECT_EQ(views_after_eof("short", {buffer, limit}), want) << "reads of " << limit << ", buffer " << buffer;
            faults.read_size = limit;  // the same from a platform whose reads come back short
            EXPECT_EQ(views_after_eof("short", {buffer, 0}), want) << "short reads of " << limit;
            faults.read_size = 0;
        }
    }
}

TEST_F(LineReading, ViewsStayIntactAcrossRunsOfCarriageReturns) {
    // the look-ahead for the next byte must pass the whole run, refilling as it goes
    for (std::size_t buffer : {std::size_t{16}, kBufferSize}) {
        for (std::size_t times : {1u, 2u, 4u}) {
            std::string crs(buffer * times, '\r');
            fs.put("crs", "first line\n" + crs + "second\r\n" + crs + "ab" + crs + "cd\n");
            EXPECT_EQ(views_after_eof("crs", {buffer, 0}), (std::vector<std::string>{"first line", "second", "abcd"}))
                << "buffer " << buffer << ", " << times << " buffers of CRs";
        }
    }
}

TEST_F(LineReading, TextAfterACtrlZIsRefusedWhenAsked) {
    struct Case { std::string bytes; std::string error; };  // error empty: the text ends at the Ctrl-Z
    const Case cases[] = {
        {"A\r\nB\r\n\x1A", ""},
        {"A\r\nB\r\n\x1A\x1A\r\n \t" + std::string(3, '\0'), ""},
        {"A\r\nB\x1A" "C\r\n", ":2: a Ctrl-Z ends the text here, but 3 bytes follow it\n"},
        {"A\r\n\r\n\r\n\x1A\r\nDW;X\r\n", ":4: a Ctrl-Z ends the text here, but 8 bytes follow it\n"},
        {std::string(1, '\x1A').append(1000, ' ').append("x"), ":1: a Ctrl-Z ends the text here, but 1001 bytes follow it\n"},
    };
    for (std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
        for (const Case& c : cases) {
            fs.put("z", c.bytes);
            LineReader in = open_reader(fs, "z", {limit ? 16 : kBufferSize, limit});
            in.refuse(Refusal::text_after_ctrl_z, message_text_problem);
            auto read_to_end = [&] { while (!in.eof()) in.read_text(); };
            if (c.error.empty()) {
                read_to_end();
            } else {
                Fatal f = expect_fatal(read_to_end, kExitInput);
                EXPECT_EQ(f.text, "telka: z" + c.error) << "reads of " << limit;
            }
        }
    }
}

// The checks of a message file, at every way the reads can fall: reads of one to seven bytes
// into buffers of 8 and 16, and a platform whose reads come back short, so that a CR at the end
// of one buffer meets its LF at the start of the next and a three-byte UTF-8 sequence is split.
struct MessageText : LineReading {
    // The lines up to the end, or the text of the Fatal that ended the reading.
    std::string read_checked(const std::string& bytes, const BufferTuning& tuning) {
        fs.put("HOB.TXT", bytes);
        LineReader in = open_reader(faults, "HOB.TXT", tuning);
        in.refuse(Refusal::text_after_ctrl_z | Refusal::lone_cr | Refusal::nul_bytes | Refusal::other_encodings,
                  message_text_problem);
        std::string got;
        try {
            do {
                got += '[';  // in three steps: GCC 12 sees a false overlap in a "+" chain here
                got += in.read_text();
                got += ']';
            } while (!in.eof());
        } catch (const Fatal& f) {
            EXPECT_EQ(f.status, kExitInput);
            return f.text;
        }
        return got;
    }
    // With threads, the buffers after the first are read ahead, and searched there.
    void expect_everywhere(const std::string& bytes, const std::string& want) {
        EXPECT_EQ(read_checked(bytes, {}), want) << ::testing::PrintToString(bytes);
        for (bool threads : {false, true}) {
            fs.threads = threads;
            for (std::size_t limit = 1; limit <= 7; ++limit) {
                for (std::size_t buffer : {std::size_t{8}, std::size_t{16}}) {
                    EXPECT_EQ(read_checked(bytes, {buffer, limit}), want) << ::testing::PrintToString(bytes) << " reads of "
                                                                          << limit << ", buffer " << buffer << ", threads " << threads;
                    faults.read_size = limit;
                    EXPECT_EQ(read_checked(bytes, {buffer, 0}), want)
                        << ::testing::PrintToString(bytes) << " short reads, threads " << threads;
                    faults.read_size = 0;
                }
            }
        }
        fs.threads = false;
    }
};

const std::string kLoneCr = ": a line ends with CR alone here; telka reads CR LF or LF line ends\n";

TEST_F(MessageText, CrLfLfAndCrsBeforeTheEndAreLineEnds) {
    struct Case { std::string bytes; std::string lines; };
    const Case cases[] = {
        {"ab\r\ncd\r\n", "[ab][cd]"},
        {"ab\ncd\n", "[ab][cd]"},
        {"ab\r\r\r\ncd", "[ab][cd]"},                // a run of CRs before an LF is dropped
        {"ab\r\n\r\r\n\r\n", "[ab][][]"},
        {"ab\ncd\r", "[ab][cd]"},                     // a CR just before the end of the file
        {"ab\ncd\r\r\r", "[ab][cd]"},
        {"ab\r\ncd\r\x1A", "[ab][cd]"},                // or before a Ctrl-Z
        {"ab\r\n\r\r\x1A\r\n", "[ab]"},
        {"ab\n\r\r\r", "[ab]"},
    };
    for (const Case& c : cases) expect_everywhere(c.bytes, c.lines);
}

TEST_F(MessageText, ALoneCrIsRefusedWhereItIs) {
    struct Case { std::string bytes; int line; };
    const Case cases[] = {
        {"ab\rcd\ref\r", 1},                           // an old Mac file
        {"ab\r\ncd\ref\r\n", 2},
        {"ab\r\ncd\r\r\ref\r\n", 2},                   // a run of CRs that text follows
        {"ab\n\r\rcd\n", 2},                           // CRs that begin a line
        {"ab\r\n\r\n\r\n\rcd", 4},
        {std::string(20, 'x') + "\r" + std::string(20, 'y') + "\r\n", 1},
    };
    for (const Case& c : cases) expect_everywhere(c.bytes, "telka: HOB.TXT:" + std::to_string(c.line) + kLoneCr);
}

// No Shift-JIS text holds a NUL byte; the padding after a Ctrl-Z may. UTF-16 text without its
// mark is named as such, whichever byte of its code units comes first, and wherever a read ended.
TEST_F(MessageText, ANulByteIsRefusedWhereItIs) {
    struct Case { std::string bytes; std::string want; };
    const std::string nul = ": a NUL byte: this is not Shift-JIS text\n";
    const std::string utf16 = "telka: HOB.TXT: the file is UTF-16 text (a \"Unicode\" text without its byte-order mark), "
                              "and telka reads Shift-JIS text; ";
    const Case cases[] = {
        {std::string(300, '\0'), "telka: HOB.TXT:1" + nul},
        {std::string("ab\r\ncd\r\ne\0f\r\n", 11), "telka: HOB.TXT:3" + nul},
        {std::string("ab\r\n") + std::string(30, 'x') + std::string("\0", 1), "telka: HOB.TXT:2" + nul},
        {std::string("a\0b\0c\r\n", 7), "telka: HOB.TXT:1" + nul},  // no line end of UTF-16
        {std::string("ab\r\n\0", 5), "telka: HOB.TXT:2" + nul},     // one NUL after a line end
        {std::string("a\0\r\0\n\0", 6), utf16 + convert_advice(ForeignText::utf16le) + "\n"},
        {std::string("\0a\0\r\0\n", 6), utf16 + convert_advice(ForeignText::utf16be) + "\n"},
        // 日本　語: the ideographic space U+3000 puts a NUL byte on the other side of its unit
        {std::string("\xE5\x65\x2C\x67\x00\x30\x9E\x8A\r\0\n\0", 12), utf16 + convert_advice(ForeignText::utf16le) + "\n"},
        {std::string("\x65\xE5\x67\x2C\x30\x00\x8A\x9E\0\r\0\n", 12), utf16 + convert_advice(ForeignText::utf16be) + "\n"},
        // 日本 and an LF alone: the first line holds no NUL byte, the second begins with one
        {std::string("\xE5\x65\x2C\x67\n\0\x9E\x8A\n\0", 10), utf16 + convert_advice(ForeignText::utf16le) + "\n"},
        {std::string("ab\r\n\x1A\0\0\0", 7), "[ab]"},
    };
    for (const Case& c : cases) expect_everywhere(c.bytes, c.want);
}

const std::string kUtf16Mark = "telka: HOB.TXT: the file begins with a UTF-16 byte-order mark (a \"Unicode\" text), and "
                               "telka reads Shift-JIS text; " + convert_advice(ForeignText::utf16_marked) + "\n";

// Where iconv is no tool at hand, the advice is Notepad's "ANSI" encoding, or PowerShell for the
// encodings that Notepad cannot read.
TEST(ConvertAdvice, WindowsIsToldInItsOwnTerms) {
    struct Case { ForeignText text; const char* from; const char* windows; };
    const Case cases[] = {
        {ForeignText::utf8, "UTF-8", "Notepad"},          {ForeignText::utf16_marked, "UTF-16", "Notepad"},
        {ForeignText::utf16le, "UTF-16LE", "Notepad"},    {ForeignText::utf16be, "UTF-16BE", "Notepad"},
        {ForeignText::euc_jp, "EUC-JP", "PowerShell and code page 51932"},
        {ForeignText::iso2022_jp, "ISO-2022-JP", "PowerShell and code page 50220"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert_advice(c.text, false), std::string("convert the file first, as iconv -f ") + c.from +
                                                     " -t CP932 does");
        const std::string windows = convert_advice(c.text, true);
        EXPECT_NE(windows.find(c.windows), std::string::npos) << windows;
        EXPECT_EQ(windows.find("iconv"), std::string::npos) << windows;
    }
}

TEST_F(MessageText, Utf8TextAndByteOrderMarksAreRefused) {
    const std::string utf8 = "telka: HOB.TXT:%: this line is UTF-8 text, and telka reads Shift-JIS text; " +
                             convert_advice(ForeignText::utf8) + "\n";
    auto at = [&](int line) { return std::string(utf8).replace(utf8.find('%'), 1, std::to_string(line)); };
    struct Case { std::string bytes; std::string want; };
    const Case cases[] = {
        {"DW;CHAT;x\r\n\xE7\xBD\xB2\xE5\x90\x8D\r\n", at(2)},                     // 署名
        {"a\r\nb\r\nabc \xE3\x81\x82", at(3)},                                     // あ, no LF at the end
        {"a\r\n" + std::string(30, 'x') + "\xE3\x81\x82" + std::string(30, 'y') + "\n", at(2)},
        {"a\r\nsmile \xF0\x9F\x98\x80\r\n", at(2)},
        // Shift-JIS stays: kanji, and half-width katakana that form two-byte UTF-8
        {"\x8F\x90\x96\xBC\r\n\xC2\xB1\xC3\xA1\r\n", "[\x8F\x90\x96\xBC][\xC2\xB1\xC3\xA1]"},
        // a line that is UTF-8 up to a Shift-JIS character is Shift-JIS
        {"\xE3\x81\x82\x82\xA0\r\n", "[\xE3\x81\x82\x82\xA0]"},
        {"\xEF\xBB\xBF" "DW;CHAT\r\n", "telka: HOB.TXT: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n"},
        {"\xEF\xBB\xBF\xE7\xBD\xB2\r\n", "telka: HOB.TXT: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n"},
        // UTF-16 is full of CRs that NUL bytes follow: its mark is what is named
        {std::string("\xFF\xFE" "a\0\r\0\n\0", 8), kUtf16Mark},
        {std::string("\xFE\xFF\0a\0\r\0\n", 8), kUtf16Mark},
        // a mark further on is only bytes
        {"a\r\n\xEF\xBB\xBF\r\n", at(2)},
    };
    for (const Case& c : cases) expect_everywhere(c.bytes, c.want);
}

TEST_F(MessageText, TheEncodingIsJudgedByTheWholeFile) {
    using namespace words;
    auto refused = [](const char* what, int line) {
        const std::string texts[] = {
            "telka: HOB.TXT:%: this line is UTF-8 text, and telka reads Shift-JIS text; " +
                convert_advice(ForeignText::utf8) + "\n",
            "telka: HOB.TXT:%: the file is EUC-JP text, and telka reads Shift-JIS text; " +
                convert_advice(ForeignText::euc_jp) + "\n",
            "telka: HOB.TXT:%: this line holds the escape sequences of ISO-2022-JP (the JIS code of mail), and telka reads "
            "Shift-JIS text; " + convert_advice(ForeignText::iso2022_jp) + "\n"};
        std::string t = texts[std::string_view(what) == "utf8" ? 0 : std::string_view(what) == "euc" ? 1 : 2];
        return t.replace(t.find('%'), 1, std::to_string(line));
    };
    auto lines = [](std::initializer_list<std::string> all) {
        std::string bytes, read;
        for (const std::string& l : all) {
            bytes += l + "\r\n";
            read += "[" + l + "]";
        }
        return std::pair(bytes, read);
    };
    struct Case { const char* what; std::pair<std::string, std::string> file; std::string want; };
    const auto as_read = [](const std::pair<std::string, std::string>& f) { return f.second; };
    const auto one = [&](const std::string& word) { return lines({word}); };
    const auto many = lines({"DW;CHAT;x", kGenwaku, kYudejiru, kGakugaku, kRanran, "/ES"});
    const auto prose = lines({"DW;CHAT;x", kProse1, kRanran, kProse2, "/ES"});
    const auto utf8 = lines({"DW;CHAT;x", kUtf8Prose1, kUtf8Prose2, "/ES"});
    const auto utf8_word = lines({"DW;CHAT;x", "Hello", kUtf8Nihon, "/ES"});
    const auto euc = lines({"DW;CHAT;x", "Hello", kEuc1, kEuc2, "/ES"});
    const auto jis = lines({"DW;CHAT;x", "Hello", kJis1, kJis2, "/ES"});
    const auto half_width = lines({"DW;CHAT;x", kHalfWidth1, kHalfWidth2, "/ES"});
    const auto half_width_kanji = lines({"DW;CHAT;x", kHalfWidthKanji, "/ES"});
    const auto word_and_stray = lines({"DW;CHAT;x", kProse1, kRanran, "x\x80", "/ES"});
    const Case cases[] = {
        {"眩惑", one(kGenwaku), as_read(one(kGenwaku))},
        {"茹で汁", one(kYudejiru), as_read(one(kYudejiru))},
        {"諤々", one(kGakugaku), as_read(one(kGakugaku))},
        {"爛々", one(kRanran), as_read(one(kRanran))},
        {"the four words", many, as_read(many)},
        {"prose with one such word", prose, as_read(prose)},
        {"half-width katakana only", half_width, as_read(half_width)},
        {"half-width katakana and a kanji of first byte 0x8F", half_width_kanji, as_read(half_width_kanji)},
        {"UTF-8 prose", utf8, refused("utf8", 2)},
        {"UTF-8 with one word", utf8_word, refused("utf8", 3)},
        {"one UTF-8 word alone", one(kUtf8Nihon), refused("utf8", 1)},
        {"a UTF-8 word that is EUC-JP too", lines({"a", kUtf8Hitogomi}), refused("utf8", 2)},
        {"EUC-JP", euc, refused("euc", 3)},
        {"one EUC-JP line", one(kEuc1), refused("euc", 1)},
        {"ISO-2022-JP", jis, refused("iso", 3)},
        {"ISO-2022-JP ASCII again", lines({"a", "\x1B(Bb"}), refused("iso", 2)},
        // a line of UTF-8 text and a line of UTF-8 that is no CP932 (a no-break space): not
        // Shift-JIS throughout, whichever comes first
        {"UTF-8 text, then UTF-8 no CP932", lines({"a", kUtf8Nihon, "x\xC2\xA0y"}), refused("utf8", 2)},
        {"UTF-8 no CP932, then UTF-8 text", lines({"x\xC2\xA0y", "a", kUtf8Nihon}), refused("utf8", 3)},
        // a line that is neither UTF-8 nor CP932 (a stray byte) says nothing about UTF-8
        {"a word and a stray byte", word_and_stray, as_read(word_and_stray)},
        // other escapes are no ISO-2022-JP
        {"a colour escape", lines({"\x1B[31mred\x1B[0m", kProse1}), "[\x1B[31mred\x1B[0m][" + kProse1 + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_everywhere(c.file.first, c.want);
    }
}

// What the whole file says where one line could be read either way: short UTF-8 words, UTF-8
// that is valid EUC-JP too, EUC-JP of half-width katakana or of bytes 0xA1..0xDF alone, Chinese
// and Korean, and the Shift-JIS of half-width katakana that must stay.
TEST_F(MessageText, ShortAndHalfWidthTextsAreJudgedByTheirReadings) {
    using namespace words;
    const std::string said[] = {
        "this line is UTF-8 text, and telka reads Shift-JIS text; " + convert_advice(ForeignText::utf8) + "\n",
        "the file is EUC-JP text, and telka reads Shift-JIS text; " + convert_advice(ForeignText::euc_jp) + "\n",
        "the file is not Shift-JIS text, which telka reads: its bytes are those of EUC-JP without kana, or of Chinese "
        "or Korean text (GB18030, EUC-KR); convert it to Shift-JIS (CP932) from the encoding it was saved in first; if "
        "it is Shift-JIS all the same (its Japanese only half-width katakana), run telka with --assume-shift-jis\n"};
    enum { utf8, euc, other, sjis };
    auto file = [](std::initializer_list<std::string> lines) {
        std::string bytes = "DW;CHAT;x\r\n";
        for (const std::string& l : lines) bytes += l + "\r\n";
        return bytes + "/ES\r\n";
    };
    struct Case { const char* what; std::string bytes; int want; };
    std::vector<Case> cases = {
        {"珈琲", file({kUtf8Coffee}), utf8},
        {"饂飩", file({kUtf8Udon}), utf8},
        {"薔薇", file({kUtf8Rose}), utf8},
        {"髙田", file({kUtf8Takada}), utf8},
        {"林三郎", file({kUtf8Saburo}), utf8},
        {"a price", file({kUtf8Coffee + " 350"}), utf8},
        {"two lines of words", file({kUtf8Rose, kUtf8Udon}), utf8},
        {"毬絵, EUC-JP too", file({kUtf8Marie}), utf8},
        {"大澤, EUC-JP too", file({kUtf8Osawa}), utf8},
        {"島嶼, EUC-JP too", file({kUtf8Tosho}), utf8},
        {"ｴﾂｼﾞﾛｳ", file({kEucEtsujiro}), euc},
        {"names with their readings", file({kEucTanaka, kEucTanaka}), euc},
        {"あいさつ", file({kEucAisatsu}), euc},
        {"「はい」", file({kEucQuoted}), euc},
        {"図, 付録, 「」 and ①, of low rows", file({kEucFigure, kEucAppendix, kEucBrackets, kEucCircled}), other},
        // kanji of words read as words of half-width katakana: how common the kanji are tells
        {"化学合成品, 札幌駅", file({kEucChemistry, kEucSapporo}), other},
        {"藤森, 福士", file({kEucFujimori, kEucFukushi}), other},
        {"地球化学", file({kEucGeochemistry}), other},
        {"栄達", file({kEucEitatsu}), other},
        {"王権, 存", file({kEucOken, kEucSon}), other},
        {"GB18030", file({kGb18030}), other},
        {"EUC-KR", file({kEucKr}), other},
        {"EUC-KR with Korean letters alone", file({kEucKrLaugh}), other},
        {"EUC-KR with Korean letters in order", file({kEucKrLetters}), other},
    };
    for (const std::string& line : kSjisBbs) cases.push_back({"Shift-JIS half-width katakana", file({line}), sjis});
    cases.push_back({"Shift-JIS half-width katakana, many lines", file({kSjisBbs[0], kSjisBbs[1], kSjisBbs[3], kSjisBbs[6]}), sjis});
    // two lines that each read nearly as well as EUC-JP: Greek beside a kanji (ο宛) is no Japanese,
    // and ｡｣ ends a quoted sentence
    cases.push_back({"ｹﾙ and ｦﾏｰｸ", file({kSjisBbs[13], kSjisBbs[12]}), sjis});
    cases.push_back({"#3軸 and ｽﾖ｡｣", file({kSjisBbs[14], kSjisBbs[7]}), sjis});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.put("HOB.TXT", c.bytes);
        const std::string got = read_checked(c.bytes, {});
        if (c.want == sjis) {
            EXPECT_EQ(got.rfind("[DW;CHAT;x]", 0), 0u) << got;
        } else {
            EXPECT_EQ(got.substr(got.find(": ", 8) + 2), said[c.want]) << ::testing::PrintToString(c.bytes);
            EXPECT_EQ(got.rfind("telka: HOB.TXT:2: ", 0), 0u) << got;
        }
    }
}

// UTF-8 whose characters beyond ASCII take two bytes, and Latin-1: refused where that is as
// certain as for Japanese (not CP932, or letters inside Latin words), else warned where the
// file has no Shift-JIS character.
TEST_F(MessageText, TwoByteUtf8AndLatin1AreWarnedOrRefused) {
    using namespace words;
    enum { none, two_byte, single_byte, refused };
    struct Case { const char* what; std::vector<std::string> lines; int want; std::uint64_t line; };
    const Case cases[] = {
        {"Café", {"Caf\xC3\xA9"}, two_byte, 2},
        {"°C", {"a", "25 \xC2\xB0" "C"}, two_byte, 3},
        {"©", {"\xC2\xA9 2024"}, two_byte, 2},
        {"Greek beside Latin letters", {"\xCE\xB1-helix, \xCE\xB2" "eta"}, two_byte, 2},
        // a combining mark, as EUC-JP 椋 is (U+033A): Shift-JIS ﾌｺ says no more than that
        {"no Latin letter or sign", {"\xCC\xBA"}, none, 0},
        {"Grüße, München, café: letters inside words", {"Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen, caf\xC3\xA9"}, refused, 2},
        {"Cyrillic, no CP932", {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}, refused, 2},
        // whose letters EUC-JP reads as kanji without kana, as well as the Shift-JIS reading reads
        {"German whose bytes are EUC-JP too",
         {"Anwendung f\xC3\xBCr MIME-Typ", "\xC2\xBB%s\xC2\xAB ben\xC3\xB6tigt einen Wert",
          "Warnung: R\xC3\xBC" "cksch\xC3\xA4gstrich (\\) ohne Fluchtzeichen am Ende", "S\xC3\xA3o Paulo"},
         refused, 2},
        {"Latin-1", {"Caf\xE9 au lait", "Gr\xFC\xDF" "e"}, single_byte, 2},
        {"CP1252 ñ, a user-defined Shift-JIS character", {"Se\xF1or"}, single_byte, 2},
        // a Shift-JIS character anywhere, before or after: the file is Shift-JIS
        {"Café and Shift-JIS", {"Caf\xC3\xA9", kProse1}, none, 0},
        {"Shift-JIS and Latin-1", {kProse1, "Caf\xE9 au lait"}, none, 0},
        {"half-width katakana that is two-byte UTF-8", {kProse1, "\xC2\xB1\xC3\xA1"}, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = "DW;CHAT;x\r\n";
        for (const std::string& l : c.lines) bytes += l + "\r\n";
        bytes += "/ES\r\n";
        for (std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
            faults.read_size = limit;
            fs.put("HOB.TXT", bytes);
            LineReader in = open_reader(faults, "HOB.TXT", {16, 0});
            in.refuse(Refusal::other_encodings, message_text_problem);
            try {
                do in.read_text();
                while (!in.eof());
            } catch (const Fatal& f) {
                EXPECT_EQ(c.want, refused) << f.text;
                EXPECT_EQ(f.text.rfind("telka: HOB.TXT:" + std::to_string(c.line) + ": this line is UTF-8 text", 0), 0u) << f.text;
                continue;
            }
            EXPECT_NE(c.want, refused);
            const TextProblem doubt = in.encoding_doubt();
            EXPECT_EQ(doubt.line, c.line);
            if (c.want == single_byte) {
                EXPECT_EQ(doubt.kind, TextProblem::Kind::not_sjis);
            }
            if (c.want == two_byte) {
                EXPECT_EQ(doubt.kind, TextProblem::Kind::utf8);
                EXPECT_EQ(message_encoding_doubt("HOB.TXT", doubt).rfind("HOB.TXT:" + std::to_string(c.line) +
                                                                        ": warning: this line is valid UTF-8", 0),
                          0u);
            }
        }
        faults.read_size = 0;
    }
}

TEST_F(MessageText, TakenAsShiftJisOnlyAByteOrderMarkIsRefused) {
    using namespace words;
    for (const std::string& bytes : {words::kUtf8Prose1 + "\r\n" + kUtf8Prose2 + "\r\n", kEuc1 + "\n" + kEuc2 + "\n",
                                     kJis1 + "\n" + kJis2 + "\n"}) {
        fs.put("HOB.TXT", bytes);
        LineReader in = open_reader(fs, "HOB.TXT");
        in.refuse(Refusal::other_encodings, message_text_problem);
        in.take_as_shift_jis();
        std::string got;
        do got += std::string(in.read_text()) + "\n";
        while (!in.eof());
        EXPECT_EQ(got, bytes.find('\r') == std::string::npos ? bytes : kUtf8Prose1 + "\n" + kUtf8Prose2 + "\n");
    }
    fs.put("HOB.TXT", "\xEF\xBB\xBF" "a\r\n");
    LineReader in = open_reader(fs, "HOB.TXT");
    in.refuse(Refusal::other_encodings, message_text_problem);
    in.take_as_shift_jis();
    EXPECT_EQ(expect_fatal([&] { in.read_text(); }, kExitInput).text,
              "telka: HOB.TXT: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n");
}

// Without the checks (TELKA.CFG) the reading is as it always was.
TEST_F(LineReading, LoneCrsAndUtf8PassUnchecked) {
    EXPECT_EQ(read_all("A\rB\n\xE3\x81\x82\r\n"), (Reads{{"AB", false}, {"\xE3\x81\x82", true}}));
}

TEST_F(LineReading, ReadingAfterTheEndGivesEmptyTexts) {
    fs.put("a", "x\n");
    LineReader in = open_reader(fs, "a");
    std::string line;
    read_line(in, line);
    read_line(in, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.eof());
    read_line(in, line);
    EXPECT_EQ(line, "");
}

TEST_F(LineReading, LengthInUnitsOf256) {
    struct Case { std::string bytes; std::uint64_t want; };
    std::string with_z_at_255 = std::string(255, 'a') + "\x1A" + "b";
    std::string z_early = std::string(100, 'a') + "\x1A" + std::string(499, 'b');
    std::string z_late = std::string(500, 'a') + "\x1A" + std::string(99, 'b');  // within the last 128
    const Case cases[] = {
        {std::string(255, 'a'), 0}, {std::string(256, 'a'), 1}, {with_z_at_255, 0},
        {z_early, 2},                 {z_late, 1},                 {std::string(600, 'a'), 2},
        {std::string(16 * 1024 * 1024, 'x'), 65536},  // no 16-bit wrap
    };
    for (std::size_t read_size : {std::size_t{0}, std::size_t{5}}) {
        faults.read_size = read_size;  // a short read must not hide a Ctrl-Z in the tail
        for (const Case& c : cases) {
            fs.put("len", c.bytes);
            LineReader in = open_reader(faults, "len");
            EXPECT_EQ(in.length_units(), c.want) << c.bytes.size();
        }
    }
}

TEST_F(LineReading, LengthLeavesThePositionAlone) {
    fs.put("p", "first\r\nsecond\r\n" + std::string(300, 'x'));
    LineReader in = open_reader(fs, "p");
    std::string line;
    read_line(in, line);
    EXPECT_EQ(in.length_units(), 1u);
    read_line(in, line);
    EXPECT_EQ(line, "second");
}

TEST_F(LineReading, FailedOpensAndReadsNameTheFile) {
    Fatal f = expect_fatal([&] { open_reader(fs, "missing"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- missing\n");
    EXPECT_EQ(f.diagnostic, "telka: missing: No such file or directory\n");
    EXPECT_EQ(f.stream, Stream::err);
    fs.put_folder("dir");
    f = expect_fatal([&] { open_reader(fs, "dir"); }, kExitFile);
    EXPECT_EQ(f.text, "telka: dir: is a directory\n") << "what is there is not called missing";
    EXPECT_EQ(f.diagnostic, "");

    fs.put("in", std::string(1000, 'x'));
    faults.fail_at("read", 1);
    LineReader in = open_reader(faults, "in");
    f = expect_fatal([&] { in.read_text(); }, kExitFile);
    EXPECT_EQ(f.text, "telka: in: read failed: injected failure of read\n");
}

// Names that were devices once are files like any other.
TEST_F(LineReading, DeviceNamesAreFiles) {
    for (const char* name : {"CON", "NUL", "PRN", "NUL:", "CON:"}) {
        fs.put(name, "a file\r\n");
        LineReader in = open_reader(fs, name);
        std::string line;
        read_line(in, line);
        EXPECT_EQ(line, "a file") << name;
    }
}

// On the system's files, a file of more than one buffer is read ahead on a thread of its own.
// Whatever the buffer and read sizes, it must read exactly as the same file in memory.
struct LineReadingOnDisk : ::testing::Test {
    testing::TempDir dir;
    MemoryPlatform memory;

    // Every line as the scanner reads it, then the Fatal that ended the reading, if one did.
    static std::vector<std::string> read_through(Platform& p, const std::string& path, const BufferTuning& tuning) {
        std::vector<std::string> got;
        try {
            LineReader in = open_reader(p, path, tuning);
            in.refuse(Refusal::text_after_ctrl_z, message_text_problem);
            for (;;) {
                std::string_view line = in.read_text();
                bool end = in.eof();
                got.emplace_back(line);  // after the look-ahead, which may have refilled
                if (end) break;
            }
        } catch (const Fatal& f) {
            got.push_back("fatal: " + f.text);
        }
        return got;
    }

    void expect_same_as_memory(const std::string& bytes, const std::string& what) {
        const std::string path = dir.file("in.txt");
        testing::write_file(path, bytes);
        memory.put(path, bytes);
        const BufferTuning tunings[] = {{16, 3}, {64, 7}, {64, 0}, {4096, 0}, {4096, 1000}, {kBufferSize, 0}};
        for (const BufferTuning& t : tunings) {
            std::vector<std::string> want = read_through(memory, path, t);
            std::vector<std::string> got = read_through(system_platform(), path, t);
            ASSERT_EQ(got.size(), want.size()) << what << ", buffer " << t.buffer_size << ", reads of " << t.read_limit;
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << what << ", line " << i + 1 << ", buffer " << t.buffer_size << ", reads of " << t.read_limit;
        }
    }
};

TEST_F(LineReadingOnDisk, ReadsAsInMemory) {
    // lines of every length up to a few buffers, runs of CRs inside and after them, LF and CR LF ends
    std::uint32_t seed = 99;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::string text;
    for (int line = 0; text.size() < 12000; ++line) {
        std::uint32_t len = next(8) == 0 ? next(300) : next(40);
        for (std::uint32_t i = 0; i < len; ++i) text += next(25) == 0 ? std::string(next(40) + 1, '\r') : std::string(1, static_cast<char>('a' + line % 26));
        text += next(3) == 0 ? "\n" : "\r\n";
    }
    expect_same_as_memory(text, "plain text");
    expect_same_as_memory(text + "last line without an end", "no LF at the end");
    expect_same_as_memory(std::string(text).append("\x1A\r\n\t ").append(5000, '\0'), "padding after a Ctrl-Z");
    std::string early_z = text.substr(0, text.size() / 3);
    early_z.push_back('\x1A');
    early_z.append(text, text.size() / 3);
    expect_same_as_memory(early_z, "text after a Ctrl-Z");
}

}  // namespace
}  // namespace telka
