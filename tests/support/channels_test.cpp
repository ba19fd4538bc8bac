#include "support/channels.h"

#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_util.h"

namespace telka {
namespace {

using testing::TempDir;
using testing::expect_fatal;
using testing::read_file;
using testing::write_file;

struct Channels : ::testing::Test {
    TempDir dir;
    ~Channels() override { chan_close_all(); }

    // Every read until the end, with chan_eof after each.
    std::vector<std::pair<std::string, bool>> read_all(const std::string& bytes) {
        std::string path = dir.file("in.txt");
        write_file(path, bytes);
        chan_open(1, path, "r");
        std::vector<std::pair<std::string, bool>> reads;
        std::string line;
        do {
            chan_read_line(1, line);
            reads.emplace_back(line, chan_eof(1));
        } while (!reads.back().second && reads.size() < 100);
        chan_close(1);
        return reads;
    }
};

using Reads = std::vector<std::pair<std::string, bool>>;

TEST_F(Channels, TextModeReading) {
    EXPECT_EQ(read_all(""), (Reads{{"", true}}));
    EXPECT_EQ(read_all("A\r\nB"), (Reads{{"A\n", false}, {"B", true}}));
    EXPECT_EQ(read_all("A\rB\r\n"), (Reads{{"AB\n", true}}));
    EXPECT_EQ(read_all("A\r\n\x1A"), (Reads{{"A\n", true}}));
    EXPECT_EQ(read_all("A\r\nB\x1A" "C\r\nD\r\n"), (Reads{{"A\n", false}, {"B", true}}));
    EXPECT_EQ(read_all("A\n\r\r\r"), (Reads{{"A\n", true}}));
    EXPECT_EQ(read_all("A\n\n"), (Reads{{"A\n", false}, {"\n", true}}));
    EXPECT_EQ(read_all(std::string("A\0B\n", 4)), (Reads{{std::string("A\0B\n", 4), true}}));
}

TEST_F(Channels, LongLinesComeWhole) {
    std::string l300(300, 'x');
    std::string l127(127, 'y');
    EXPECT_EQ(read_all(l300 + "\r\n" + l127 + "\r\nz\r\n"),
              (Reads{{l300 + "\n", false}, {l127 + "\n", false}, {"z\n", true}}));
    // longer than the channel's buffer, with CRs on both sides of a buffer boundary
    std::string huge;
    for (int i = 0; i < 40000; ++i) huge += "ab\rcd";
    std::string want;
    for (int i = 0; i < 40000; ++i) want += "abcd";
    EXPECT_EQ(read_all(huge + "\r\nend"), (Reads{{want + "\n", false}, {"end", true}}));
}

TEST_F(Channels, TextViewsSurviveTheLookAhead) {
    // lines that end exactly where a read buffer ends, so that chan_eof must refill
    std::string bytes;
    std::vector<std::string> want;
    for (std::size_t len : {131070u, 131072u * 2 - 2 - 131072u, 5u, 131069u}) {
        std::string line(len, static_cast<char>('a' + want.size()));
        bytes += line + "\r\n";
        want.push_back(line);
    }
    bytes += "A\rB";  // a lone CR, and no LF at the end
    want.push_back("AB");
    write_file(dir.file("v"), bytes);
    chan_open(1, dir.file("v"), "r");
    for (const std::string& w : want) {
        std::string_view got = chan_read_text(1);
        bool end = chan_eof(1);
        ASSERT_EQ(got, w);
        EXPECT_EQ(end, &w == &want.back());
    }
}

// Reads every line as the scanner does: a view, then chan_eof, then a look at the view.
std::vector<std::string> views_after_eof(const std::string& path) {
    chan_open(1, path, "r");
    std::vector<std::string> got;
    for (;;) {
        std::string_view line = chan_read_text(1);
        bool end = chan_eof(1);
        got.emplace_back(line);
        if (end || got.size() > 100) break;
    }
    chan_close(1);
    return got;
}

struct Tuned {
    explicit Tuned(std::size_t buffer, std::size_t read_limit) {
        channel_detail::tuning = {buffer, read_limit};
    }
    ~Tuned() { channel_detail::tuning = {}; }
};

TEST_F(Channels, ViewsStayIntactWhateverTheReadSizes) {
    // LF line ends followed by CRs give reads that hold nothing but CRs after a line
    const std::string text = "DW;CHAT;a\r\nab\n\r\r\r\r\r\r\r\r*SIG*\r\n\r\n" + std::string(40, 'q') +
                             "\n\r\r\r\r/ES\r\nlast";
    const std::vector<std::string> want = {"DW;CHAT;a", "ab", "*SIG*", "", std::string(40, 'q'), "/ES", "last"};
    write_file(dir.file("short"), text);
    for (std::size_t limit = 1; limit <= 7; ++limit) {
        for (std::size_t buffer : {std::size_t{8}, std::size_t{64}, channel_detail::kBufferSize}) {
            Tuned tuned(buffer, limit);
            EXPECT_EQ(views_after_eof(dir.file("short")), want) << "reads of " << limit << ", buffer " << buffer;
        }
    }
}

TEST_F(Channels, ViewsStayIntactAcrossRunsOfCarriageReturns) {
    // the look-ahead for the next byte must pass the whole run, refilling as it goes
    for (std::size_t buffer : {std::size_t{16}, channel_detail::kBufferSize}) {
        for (std::size_t times : {1u, 2u, 4u}) {
            Tuned tuned(buffer, 0);
            std::string crs(buffer * times, '\r');
            write_file(dir.file("crs"), "first line\n" + crs + "second\r\n" + crs + "ab" + crs + "cd\n");
            EXPECT_EQ(views_after_eof(dir.file("crs")), (std::vector<std::string>{"first line", "second", "abcd"}))
                << "buffer " << buffer << ", " << times << " buffers of CRs";
        }
    }
}

TEST_F(Channels, TextAfterACtrlZIsRefusedWhenAsked) {
    struct Case { std::string bytes; std::string error; };  // error empty: the text ends at the Ctrl-Z
    const Case cases[] = {
        {"A\r\nB\r\n\x1A", ""},
        {"A\r\nB\r\n\x1A\x1A\r\n \t" + std::string(3, '\0'), ""},
        {"A\r\nB\x1A" "C\r\n", ":2: a Ctrl-Z ends the text here, but 3 bytes follow it\n"},
        {"A\r\n\r\n\r\n\x1A\r\nDW;X\r\n", ":4: a Ctrl-Z ends the text here, but 8 bytes follow it\n"},
        {"\x1A" + std::string(1000, ' ') + "x", ":1: a Ctrl-Z ends the text here, but 1001 bytes follow it\n"},
    };
    for (std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
        Tuned tuned(limit ? 16 : channel_detail::kBufferSize, limit);
        for (const Case& c : cases) {
            write_file(dir.file("z"), c.bytes);
            chan_open(1, dir.file("z"), "r");
            chan_refuse_text_after_ctrl_z(1);
            auto read_to_end = [] { while (!chan_eof(1)) chan_read_text(1); };
            if (c.error.empty()) {
                read_to_end();
            } else {
                Fatal f = expect_fatal(read_to_end, kExitInput);
                EXPECT_EQ(f.text, dir.file("z") + c.error) << "reads of " << limit;
            }
            chan_close_all();
        }
    }
}

TEST_F(Channels, ReadingAfterTheEndGivesEmptyTexts) {
    write_file(dir.file("a"), "x\n");
    chan_open(1, dir.file("a"), "r");
    std::string line;
    chan_read_line(1, line);
    chan_read_line(1, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(chan_eof(1));
    chan_close(1);
    EXPECT_TRUE(chan_eof(1));  // an empty slot
    chan_read_line(1, line);
    EXPECT_EQ(line, "");
}

TEST_F(Channels, LengthInUnitsOf256) {
    struct Case { std::string bytes; std::uint64_t want; };
    std::string with_z_at_255 = std::string(255, 'a') + "\x1A" + "b";
    std::string z_early = std::string(100, 'a') + "\x1A" + std::string(499, 'b');
    std::string z_late = std::string(500, 'a') + "\x1A" + std::string(99, 'b');  // within the last 128
    const Case cases[] = {
        {std::string(255, 'a'), 0}, {std::string(256, 'a'), 1}, {with_z_at_255, 0},
        {z_early, 2},                 {z_late, 1},                 {std::string(600, 'a'), 2},
    };
    for (const Case& c : cases) {
        write_file(dir.file("len"), c.bytes);
        chan_open(1, dir.file("len"), "r");
        EXPECT_EQ(chan_length(1), c.want) << c.bytes.size();
        chan_close(1);
    }
}

TEST_F(Channels, LengthLeavesThePositionAlone) {
    write_file(dir.file("p"), "first\r\nsecond\r\n" + std::string(300, 'x'));
    chan_open(1, dir.file("p"), "r");
    std::string line;
    chan_read_line(1, line);
    EXPECT_EQ(chan_length(1), 1u);
    chan_read_line(1, line);
    EXPECT_EQ(line, "second\n");
}

TEST_F(Channels, LengthDoesNotWrapAt16Bits) {
    std::string path = dir.file("big");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(::ftruncate(fileno(f), 16 * 1024 * 1024), 0);  // exactly 65536 units
        std::fclose(f);
    }
    chan_open(1, path, "r");
    EXPECT_EQ(chan_length(1), 65536u);
}

TEST_F(Channels, WritingAddsCrLf) {
    chan_open(2, dir.file("out"), "w");
    chan_write_line(2, "ABC");
    chan_write_line(2, "");
    chan_write_line(2, "a\nb");
    chan_write_text(2, "text");
    chan_write_text(2, std::string(300000, 'z'));  // larger than the buffer
    chan_close(2);
    EXPECT_EQ(read_file(dir.file("out")), "ABC\r\n\r\na\r\nb\r\ntext\r\n" + std::string(300000, 'z') + "\r\n");
}

TEST_F(Channels, WriteTruncatesAndExclusiveRefusesAnExistingName) {
    write_file(dir.file("old"), "old text that is long");
    chan_open(2, dir.file("old"), "w");
    chan_write_line(2, "new");
    chan_close(2);
    EXPECT_EQ(read_file(dir.file("old")), "new\r\n");
    Fatal f = expect_fatal([&] { chan_open(2, dir.file("old"), "wx"); }, kExitFile);
    EXPECT_EQ(f.text, "File can not created --- " + dir.file("old") + "\n");
}

TEST_F(Channels, FailedOpensNameTheFile) {
    Fatal f = expect_fatal([&] { chan_open(1, dir.file("missing"), "r"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- " + dir.file("missing") + "\n");
    EXPECT_EQ(f.stream, Stream::err);
    f = expect_fatal([&] { chan_open(2, dir.file("no/such/dir"), "w"); }, kExitFile);
    EXPECT_EQ(f.text, "File can not created --- " + dir.file("no/such/dir") + "\n");
    f = expect_fatal([&] { chan_open(1, "LPT1:", "r"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- PRN\n");
    f = expect_fatal([&] { chan_open(2, dir.file("x"), "x"); }, kExitFile);
    EXPECT_EQ(f.text, "File can not created --- " + dir.file("x") + "\n");
    f = expect_fatal([&] { chan_open(1, dir.path().string(), "r"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- " + dir.path().string() + "\n");
}

TEST_F(Channels, AFailedWriteEndsTheRun) {
    chan_open(2, "/dev/full", "w");
    Fatal f = expect_fatal([&] {
        for (int i = 0; i < 100000; ++i) chan_write_line(2, "some text for a full disk");
        chan_close(2);
    }, kExitFile);
    EXPECT_NE(f.text.find("/dev/full: write failed: No space left on device"), std::string::npos) << f.text;
}

TEST_F(Channels, DevicesAndFilesOfTheirNames) {
    chan_open(2, "NUL:", "w");
    chan_write_line(2, "gone");
    chan_close(2);
    chan_open(1, "NUL:", "r");
    EXPECT_TRUE(chan_eof(1));
    chan_close(1);
    // without the colon they are ordinary file names here
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    for (const char* name : {"CON", "NUL", "PRN"}) {
        write_file(dir.file(name), "a file\r\n");
        chan_open(1, name, "r");
        std::string line;
        chan_read_line(1, line);
        EXPECT_EQ(line, "a file\n") << name;
        chan_close(1);
    }
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(Channels, FileDelete) {
    write_file(dir.file("d"), "x");
    EXPECT_EQ(file_delete(dir.file("d")), 0);
    EXPECT_EQ(file_delete(dir.file("d")), -1);
}

}  // namespace
}  // namespace telka
