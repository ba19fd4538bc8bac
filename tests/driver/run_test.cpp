#include "driver/run.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "text/encoding.h"
#include "system/testing/platform_memory.h"
#include "files/preview_writer.h"
#include "text/unicode_names.h"
#include "system/platform_wrapper.h"
#include "system/testing/platform_fault.h"

namespace telka {
namespace {

TEST(Clock, TimeTextShape) {
    const std::string now = run_clock_text(system_platform());
    auto two_digits = [&](std::size_t at, char highest) {
        return now[at] >= '0' && now[at] <= highest && now[at + 1] >= '0' && now[at + 1] <= '9';
    };
    EXPECT_TRUE(now.size() == 8 && two_digits(0, '2') && now[2] == ':' && two_digits(3, '5') && now[5] == ':' &&
                two_digits(6, '6'))
        << now;
    MemoryPlatform fs;
    fs.time_hour = 23, fs.time_minute = 4, fs.time_second = 5;
    EXPECT_EQ(run_clock_text(fs), "23:04:05");
}

TEST(ClockSeed, MinutesAndSecondsSideBySide) {
    EXPECT_EQ(run_clock_seed("07:05:09"), 509);
    EXPECT_EQ(run_clock_seed("23:59:59"), 5959);
    EXPECT_EQ(run_clock_seed("00:00:00"), 0);
    EXPECT_EQ(run_clock_seed("12:10:00"), 1000);
}

// "署名" and "本文" in Shift-JIS: 0x96 0x7B is a character whose second byte is "{".
const std::string kSign = "\x8F\x90\x96\xBC", kBody = "\x96\x7B\x95\xB6";

// A mail of copies of `line` up to `size` bytes, then the marker.
std::string mail(const std::string& line, std::size_t size) {
    std::string message = "DM;SUZUKI;x\r\n";
    while (message.size() < size) message += line + "\r\n";
    return message + "*SIG*\r\n/ES\r\n";
}

void prepare(MemoryPlatform& fs, const std::string& message = mail(kBody, 300)) {
    const std::string profile = "\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n" + kSign + "\r\nSIGN_END\r\nEND\r\n";
    fs.put("TELKA.CFG", "HOB" + profile + "OLD" + profile);
    fs.put("HOB.TXT", message);
    fs.put("OLD.TXT", message);
}

int run(Platform& fs, bool utf8, std::vector<const char*> args) {
    Console console;
    console.utf8 = utf8;
    args.insert(args.begin(), "telka");
    args.push_back(nullptr);
    return run_guarded(static_cast<int>(args.size()) - 1, args.data(), {fs, console});
}

// Whether a message holds a byte that a terminal acts on, other than the LF that ends a line.
bool raw_control(const std::string& text) {
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7F') return true;
    return false;
}

// Names from the command line and texts from TELKA.CFG reach the messages, -v and --check with
// their control bytes quoted; the message file's bytes and those of -n stay exact.
TEST(Messages, NamesAndTextsShowTheirControlBytesQuoted) {
    const std::string board = "A\033[2J";
    const std::string config = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\ngeneral\r\nSIGN_END\r\nBOARD_01\r\n01" + board +
                               "\r\nchat\x1B]0;x\x07y\r\nEND\r\nBOARD_END\r\nEND\r\n";
    const std::string text = "DW;" + board + ";s\r\n" + std::string(300, 'p') + "\r\n*SIG*\r\n/ES\r\n";
    const std::string rewritten = "DW;" + board + ";s\r\n" + std::string(300, 'p') + "\r\nchat\x1B]0;x\x07y\r\n/ES\r\n";
    struct Case { std::vector<const char*> args; const char* shown; };
    const Case cases[] = {
        {{"-q", "X\033]0;PWNED\007\033[2J.TXT"}, "X\\033]0;PWNED\\a\\033[2J.TXT"},
        {{"-q", "two\nlines.TXT"}, "two\\nlines.TXT"},
        {{"-q", "--check", "tab\tname.TXT"}, "no profile TAB\\tNAME"},
        {{"-q", "--seed", "1", "-v", "HOB.TXT"}, "HOB.TXT:3: A\\033[2J -> board 1 entry 1 \"chat\\033]0;x\\ay\"\n"},
        {{"-q", "--check", "HOB.TXT"}, "\"A\\033[2J\""},
        {{"-q", "--check", "HOB.TXT"}, "| chat\\033]0;x\\ay\n"},
        {{"-q", "-n", "--seed", "1", "-v", "HOB.TXT"}, "HOB.TXT:3: A\\033[2J -> board 1 entry 1 \"chat\\033]0;x\\ay\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        MemoryPlatform fs;
        fs.put("TELKA.CFG", config);
        fs.put("HOB.TXT", text);
        run(fs, true, c.args);
        EXPECT_NE(fs.console.find(c.shown), std::string::npos) << fs.console;
        const bool check = std::string(c.args[1]) == "--check", dry = std::string(c.args[1]) == "-n";
        EXPECT_FALSE(raw_control(fs.err + (dry ? "" : fs.out))) << fs.err << fs.out;
        if (dry) {
            EXPECT_EQ(fs.out, rewritten) << "-n to a pipe writes the exact bytes";
        } else if (!check) {
            EXPECT_EQ(fs.bytes("HOB.TXT"), c.args.back() == std::string("HOB.TXT") ? rewritten : text);
        }
    }
}

// Whether a text holds what a terminal acts on, or shows as another text: a C0 control but LF,
// DEL, a C1 control or a bidirectional one in UTF-8, or a stray CSI byte before its parameters.
// A Shift-JIS console is given CR LF line ends.
bool raw_terminal_control(const std::string& text) {
    if (raw_control(lf_line_ends(text))) return true;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto b = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
        if (b(0) == 0xC2 && b(1) >= 0x80 && b(1) <= 0x9F) return true;
        if (b(0) == 0xD8 && b(1) == 0x9C) return true;
        if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xAA && b(2) <= 0xAE))) return true;
        if (b(0) == 0xE2 && b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9) return true;
        if (b(0) == 0x9B && b(1) >= '0' && b(1) <= '9' && (i == 0 || b(-1) < 0x80)) return true;
    }
    return false;
}

// C1 controls (as characters and as stray bytes), DEL and bidirectional controls in a folder's
// name, an option, a board's name and a message's text, through every output that shows them,
// on a UTF-8 console and a Shift-JIS one: quoted, and the exact bytes where a file or a pipe
// takes the text.
TEST(Messages, C1BidirectionalAndDelAreQuotedEverywhere) {
    const struct Dir {
        std::string name;
        const char* quoted;
    } dirs[] = {
        {"A\xC2\x9B" "31m", "A\\302\\23331m"},
        {"TXT.\xE2\x80\xAE" "EXE", "TXT.\\342\\200\\256EXE"},
        {"I\xE2\x81\xA6" "J\xE2\x80\x8F", "I\\342\\201\\246J\\342\\200\\217"},
        {"A\x9B" "31m", "A\\23331m"},
        {"D\x7F" "L", "D\\177L"},
    };
    const std::string board = " B\xC2\x9B" "1m\x7F";  // a blank before it: a warning quotes it
    // (its signature's あ makes TELKA.CFG Shift-JIS, whose board name is then those bytes)
    const std::string config = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nBOARD_01\r\n01" + board +
                               "\r\nchat \x82\xA0\r\nEND\r\nBOARD_END\r\nEND\r\n";
    const std::string body = "text\x1B]0;PWNED\x07 \x81\x7F \x9B" "1m\r\n";
    const std::string text = "DW;" + board + ";s\r\n" + std::string(300, 'p') + "\r\n" + body + "*SIG*\r\n/ES\r\n";
    for (const bool utf8 : {true, false}) {
        for (const Dir& d : dirs) {
            SCOPED_TRACE(::testing::PrintToString(d.name) + (utf8 ? " UTF-8" : " Shift-JIS"));
            const std::string dir = d.name + "/", file = dir + "HOB.TXT", missing = dir + "NONE.TXT";
            const std::string q(d.quoted);
            const struct Case {
                std::vector<std::string> args;
                std::string shown;
                bool terminal = false;
            } cases[] = {
                {{"-q", missing}, q + "/NONE.TXT: no such message file\n"},
                {{"-q", "--check", missing}, q + "/TELKA.CFG"},
                {{"-q", "--check", file}, utf8 ? "\" B\xEF\xBE\x82\\x9B1m\\177\"" : "\" B\\302\\2331m\\177\""},
                {{"-q", "--check", file}, q + "/TELKA.CFG:5: warning: BOARD_01: the board name"},
                {{"-q", "--seed", "1", "-v", file}, q + "/HOB.TXT:4: " + (utf8 ? " B\xEF\xBE\x82\\x9B1M\\177" : " B\\302\\2331M\\177")},
                {{"-q", "-n", "--seed", "1", file, file}, "==> " + q + "/HOB.TXT <==\n", true},
                {{"-q", "-n", "--seed", "1", file}, utf8 ? "text\\x1B]0;PWNED\\x07 \\x81\\x7F \\x9B1m\n"
                                                         : "text\\x1B]0;PWNED\\x07 \\x81\\x7F \\x9B1m\r\n", true},
                {{"-q", "--seed", std::string("1") + d.name}, std::string("'1") + q + "'"},
                {{"-q", "--x" + d.name}, "unrecognized option '--x" + q + "'"},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.args[1]);
                MemoryPlatform fs;
                fs.stdout_terminal = c.terminal;
                fs.put(dir + "TELKA.CFG", config);
                fs.put(file, text);
                std::vector<const char*> args;
                for (const std::string& a : c.args) args.push_back(a.c_str());
                run(fs, utf8, args);
                const bool dry = c.args[1] == "-n";
                const std::string terminal = fs.err + (dry && !c.terminal ? "" : fs.out);
                EXPECT_NE(terminal.find(c.shown), std::string::npos) << terminal;
                EXPECT_FALSE(raw_terminal_control(terminal)) << terminal;
                if (std::find(c.args.begin(), c.args.end(), "-v") == c.args.end()) {  // -v rewrites it
                    EXPECT_EQ(fs.bytes(file), text);
                }
            }
            // a pipe gets the exact bytes
            MemoryPlatform pipe;
            pipe.put(dir + "TELKA.CFG", config);
            pipe.put(file, text);
            ASSERT_EQ(run(pipe, utf8, {"-q", "-n", "--seed", "1", file.c_str()}), 0) << pipe.err;
            EXPECT_NE(pipe.out.find(body), std::string::npos);
        }
    }
}

// The bytes a rewrite would write; on a UTF-8 terminal the same text in UTF-8 with LF line ends
// (the terminal adds the CR), and the files named, as head(1) names them.
TEST(DryRun, ATerminalGetsTheTextInUtf8AndAPipeTheBytes) {
    MemoryPlatform pipe;
    prepare(pipe);
    ASSERT_EQ(run(pipe, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0) << pipe.err;
    ASSERT_NE(pipe.out.find(kBody + "\r\n" + kSign + "\r\n/ES\r\n"), std::string::npos);

    MemoryPlatform sjis_terminal;
    prepare(sjis_terminal);
    sjis_terminal.stdout_terminal = true;
    ASSERT_EQ(run(sjis_terminal, false, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0);
    EXPECT_EQ(sjis_terminal.out, pipe.out) << "a Shift-JIS console reads the bytes as they are";

    MemoryPlatform terminal;
    prepare(terminal);
    terminal.stdout_terminal = true;
    ASSERT_EQ(run(terminal, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0) << terminal.err;
    EXPECT_EQ(terminal.out, pipe.encoding().sjis_to_utf8(lf_line_ends(pipe.out), true));
    EXPECT_NE(terminal.out.find("本文\n署名\n/ES\n"), std::string::npos);
    EXPECT_EQ(terminal.out.find('\r'), std::string::npos);

    MemoryPlatform two;
    prepare(two);
    two.stdout_terminal = true;
    ASSERT_EQ(run(two, true, {"-q", "-n", "--seed", "1", "HOB.TXT", "OLD.TXT"}), 0) << two.err;
    const std::string shown = pipe.encoding().sjis_to_utf8(lf_line_ends(pipe.out), true);
    EXPECT_EQ(two.out, "==> HOB.TXT <==\n" + shown + "\n==> OLD.TXT <==\n" + shown);

    MemoryPlatform two_to_pipe;
    prepare(two_to_pipe);
    ASSERT_EQ(run(two_to_pipe, true, {"-q", "-n", "--seed", "1", "HOB.TXT", "OLD.TXT"}), 0);
    EXPECT_EQ(two_to_pipe.out, pipe.out + pipe.out) << "to a pipe, the bytes only";
}

// Standard output sent into a regular file (`telka -n HOB.TXT > FILE`), which has these numbers.
class OutputIntoFile final : public PlatformWrapper {
public:
    OutputIntoFile(Platform& base, std::uint64_t dev, std::uint64_t ino) : PlatformWrapper(base), dev_(dev), ino_(ino) {}
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        if (h != standard(StdStream::out)) return PlatformWrapper::identity_of_open(h, id, st);
        id = {};
        id.dev = dev_;
        id.ino = ino_;
        id.regular = true;
        return true;
    }

private:
    std::uint64_t dev_, ino_;
};

// A dry run into the message file itself is refused before anything is written there, the
// file found in another letter case too; a file on another disk with the same inode number is
// another file.
TEST(DryRun, OutputIntoTheMessageFileIsRefused) {
    struct Case { const char* typed; std::uint64_t dev; int status; };
    const Case cases[] = {{"HOB.TXT", 1, 2}, {"hob.txt", 1, 2}, {"HOB.TXT", 2, 0}, {"hob.txt", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on device " + std::to_string(c.dev));
        MemoryPlatform fs;
        prepare(fs);
        OutputIntoFile into(fs, c.dev, fs.file("HOB.TXT").ino);
        EXPECT_EQ(run(into, false, {"-q", "-n", "--seed", "1", c.typed}), c.status) << fs.err;
        if (c.status) {
            EXPECT_EQ(fs.err, std::string("telka: ") + c.typed + ": input file is output file\n");
            EXPECT_EQ(fs.out, "");
        } else {
            EXPECT_NE(fs.out.find(kSign), std::string::npos) << "the rewritten text";
        }
        EXPECT_EQ(fs.bytes("HOB.TXT"), mail(kBody, 300));
    }
}

// Standard output into the message file, found in another letter case than typed, with the
// banner on: refused before a byte goes there, in a run as in a dry run, and the file is as it
// was.
TEST(Output, IntoTheMessageFileInAnotherLetterCaseNothingIsWritten) {
    struct Case { const char* on_disk; const char* typed; const char* dry; };
    const Case cases[] = {
        {"HOB.TXT", "hob.txt", "-n"}, {"HOB.TXT", "hob.txt", "-v"}, {"hob.txt", "HOB.TXT", "-n"},
        {"hob.txt", "HOB.TXT", "-v"}, {"HOB.TXT", "Hob.Txt", "-v"}, {"HOB.TXT", "HOB.TXT", "-v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dry) + " " + c.typed + " > " + c.on_disk);
        MemoryPlatform fs;
        prepare(fs);
        fs.put(c.on_disk, fs.bytes("HOB.TXT"));
        if (std::string(c.on_disk) != "HOB.TXT") {
            Status st;
            fs.remove("HOB.TXT", st);
        }
        OutputIntoFile into(fs, 1, fs.file(c.on_disk).ino);
        EXPECT_EQ(run(into, false, {c.dry, "--seed", "1", c.typed}), 2);
        EXPECT_EQ(fs.out, "") << "written into the file";
        EXPECT_EQ(fs.err, std::string("telka: ") + c.typed + ": input file is output file\n");
        EXPECT_EQ(fs.bytes(c.on_disk), mail(kBody, 300));
        EXPECT_FALSE(fs.has("HOB.TMP") || fs.has("hob.TMP"));
    }
}

// Every name of a run is resolved once, in the folder held for it, before anything is read, and
// the check of standard output into a message file hands its resolution on: the folder opened
// once, the message file and TELKA.CFG each opened once by their names, and never looked up
// again before the message file is read (the work file's own checks come after); a dry run
// opens the message file for its two passes, and looks up no name.
TEST(Names, EachNameOfARunIsResolvedOnce) {
    struct Case { const char* typed; const char* dry; long listings; };
    const Case cases[] = {{"sub/HOB.TXT", "-q", 1}, {"sub/HOB.TXT", "-n", 1}, {"sub/hob.txt", "-q", 2},
                          {"sub/hob.txt", "-n", 2}};
    for (const Case& c : cases) {
        for (bool into_file : {true, false}) {
            SCOPED_TRACE(std::string(c.dry) + " " + c.typed + (into_file ? " > FILE" : " | cat"));
            MemoryPlatform fs;
            prepare(fs);
            fs.put_folder("sub");
            fs.put("sub/TELKA.CFG", fs.bytes("TELKA.CFG"));
            fs.put("sub/HOB.TXT", fs.bytes("HOB.TXT"));
            FaultPlatform faults(fs);
            OutputIntoFile into(faults, 1, 999999);  // another file
            ASSERT_EQ(run(into_file ? static_cast<Platform&>(into) : faults, false, {c.dry, "--seed", "1", c.typed}), 0)
                << fs.err;
            const std::vector<std::string>& log = faults.log;
            const auto read_at = std::find_if(log.begin(), log.end(), [](const std::string& call) {
                return call == "read sub/HOB.TXT" || call == "read_at sub/HOB.TXT";
            });
            ASSERT_NE(read_at, log.end());
            auto before_read = [&](const std::string& call) { return std::count(log.begin(), read_at, call); };
            EXPECT_EQ(std::count(log.begin(), log.end(), "open_folder sub/"), 1);
            EXPECT_EQ(before_read("open_read sub/HOB.TXT"), 1);
            EXPECT_EQ(before_read("identity_of_name sub/HOB.TXT"), 0);
            EXPECT_EQ(before_read("identity_of_name sub/TELKA.CFG"), 0);
            EXPECT_EQ(std::count(log.begin(), log.end(), "open_read sub/TELKA.CFG"), 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "list_folder sub/"), c.listings) << "TELKA.CFG's neighbours";
            if (std::string(c.dry) == "-n") {
                EXPECT_EQ(std::count(log.begin(), log.end(), "open_read sub/HOB.TXT"), 2);
                EXPECT_EQ(std::count(log.begin(), log.end(), "identity_of_name sub/HOB.TXT"), 0);
            }
        }
    }
}

// A file used in place of the name typed (found in other letter case, or without the blanks
// typed) is named on one line that -q keeps, for a run and a dry run, to a pipe or to a file (whose
// check looks for the message file first); a short file left alone is not rewritten, so not said.
TEST(OtherFile, TheFileUsedInPlaceOfTheNameTypedIsNamed) {
    struct Case { std::vector<const char*> args; const char* said; };
    const Case cases[] = {
        {{"hob.txt"}, "telka: hob.txt: no such file; rewriting HOB.TXT\n"},
        {{"h o b.TXT"}, "telka: h o b.TXT: no such file; rewriting HOB.TXT\n"},
        {{"-n", "hob.txt"}, "telka: hob.txt: no such file; previewing HOB.TXT\n"},
        {{"HOB.TXT"}, ""},
        {{"short.txt"}, ""},
        {{"-n", "short.txt"}, "telka: short.txt: no such file; previewing SHORT.TXT\n"},
    };
    for (bool to_file : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.args.back()) + (c.args.size() > 1 ? " -n" : "") + (to_file ? " to a file" : ""));
            MemoryPlatform fs;
            prepare(fs);
            fs.put("SHORT.TXT", "DW;CHAT;x\r\n*SIG*\r\n/ES\r\n");
            fs.put("TELKA.CFG", fs.bytes("TELKA.CFG") + "SHORT\r\nDEF_SIGN\r\n*SIG*\r\nEND\r\n");
            OutputIntoFile into(fs, 2, 1);
            std::vector<const char*> args = {"-q", "--seed", "1"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(run(to_file ? static_cast<Platform&>(into) : fs, false, args), 0) << fs.err;
            const std::string short_said = "telka: SHORT.TXT: shorter than 256 bytes, so left alone; its 1 marker line "
                                           "was not replaced\n";
            EXPECT_EQ(fs.err, c.said + std::string(std::string(c.args.back()) == "short.txt" ? short_said : ""));
        }
    }
}

// The names a run takes from the current folder rather than in a folder it opened.
class NamesFromHere final : public PlatformWrapper {
public:
    explicit NamesFromHere(Platform& base) : PlatformWrapper(base) {}
    std::vector<std::string> taken;

    Handle open_read(Handle folder, const std::string& name, Status& st) override {
        note(folder, name);
        return PlatformWrapper::open_read(folder, name, st);
    }
    Handle create_new(Handle folder, const std::string& name, Status& st) override {
        note(folder, name);
        return PlatformWrapper::create_new(folder, name, st);
    }
    Handle open_to_lock(Handle folder, const std::string& name, Status& st) override {
        note(folder, name);
        return PlatformWrapper::open_to_lock(folder, name, st);
    }
    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override {
        note(folder, name);
        return PlatformWrapper::identity_of_name(folder, name, id, st);
    }
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        if (h != standard(StdStream::out)) return PlatformWrapper::identity_of_open(h, id, st);
        id = {};  // a regular file on another disk, so that the check of standard output looks
        id.dev = 99;
        id.regular = true;
        return true;
    }
    bool may_write(Handle folder, const std::string& name, Status& st) override {
        note(folder, name);
        return PlatformWrapper::may_write(folder, name, st);
    }
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override {
        note(folder, "(listing)");
        return PlatformWrapper::list_folder(folder, names, st);
    }
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override {
        note(folder, from);
        return PlatformWrapper::rename_over(h, folder, from, to, st);
    }
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status& st) override {
        note(folder, from);
        return PlatformWrapper::copy_attributes(folder, from, to, lost, st);
    }

private:
    void note(Handle folder, const std::string& name) {
        if (folder == kCurrentFolder) taken.push_back(name);
    }
};

// Once the run's folder is open, every name of the run is taken in it: TELKA.CFG and the message
// file found in other letter cases, the check of standard output, the work file.
TEST(Folder, EveryNameOfTheRunIsTakenInTheFolderItOpened) {
    const std::string profile = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n" + kSign + "\r\nSIGN_END\r\nEND\r\n";
    for (const char* dry : {"-q", "-n"}) {
        SCOPED_TRACE(dry);
        MemoryPlatform fs;
        fs.put("sub/telka.cfg", profile);
        fs.put("sub/HOB.TXT", mail(kBody, 300));
        NamesFromHere here(fs);
        ASSERT_EQ(run(here, false, {"-q", dry, "--seed", "1", "sub/hob.txt"}), 0) << fs.err;
        EXPECT_EQ(here.taken, std::vector<std::string>{});
        EXPECT_NE((dry[1] == 'n' ? fs.out : fs.bytes("sub/HOB.TXT")).find(kSign), std::string::npos);
    }
}

// A character of a large file may be split between two buffers of the preview, and so may a
// line's CR LF: lines of every length up to a dozen bytes put a CR at some buffer's end.
TEST(DryRun, ACharacterOrALineEndAcrossBuffersStaysWhole) {
    for (std::string line = "a"; line.size() < 12; line += line.size() % 2 ? kBody : "b") {
        const std::string message = mail(line + kBody, 200000);  // characters at odd and even offsets
        MemoryPlatform fs, pipe;
        prepare(fs, message);
        prepare(pipe, message);
        ASSERT_EQ(run(pipe, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0);
        fs.stdout_terminal = true;
        ASSERT_EQ(run(fs, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0);
        EXPECT_EQ(fs.out, pipe.encoding().sjis_to_utf8(lf_line_ends(pipe.out), true)) << line.size();
        EXPECT_EQ(fs.out.find("\\x"), std::string::npos) << "no byte was shown as invalid";
        EXPECT_EQ(fs.out.find('\r'), std::string::npos) << line.size();
    }
}

// A file under 256 bytes is shown as it is, on a terminal with LF line ends too.
TEST(DryRun, AShortFileOnATerminalEndsItsLinesWithLf) {
    MemoryPlatform fs;
    prepare(fs, "DM;SUZUKI;x\r\n" + kBody + "\r\n*SIG*\r\n/ES\r\n");
    fs.stdout_terminal = true;
    ASSERT_EQ(run(fs, true, {"-q", "-n", "HOB.TXT"}), 0) << fs.err;
    EXPECT_EQ(fs.out, "DM;SUZUKI;x\n本文\n*SIG*\n/ES\n");
}

// On Windows a folder or an extension beyond Shift-JIS comes as escapes (M\u00FCller), and only
// the profile must have a Shift-JIS form.
TEST(WindowsNames, OnlyTheProfileNeedsShiftJis) {
    // built by appending: GCC 12 sees a false overlap in "M" + escape + "ller/"
    std::string folder = "M";
    folder.append(unicode_escape(0xFC)).append("ller/");
    const std::string u_umlaut = unicode_escape(0xDC);
    MemoryPlatform fs;
    fs.windows_names = true;
    prepare(fs);
    for (const char* name : {"TELKA.CFG", "HOB.TXT"}) fs.put(folder + name, fs.bytes(name));
    const std::string odd_extension = std::string(folder).append("HOB.T").append(u_umlaut);
    fs.put(odd_extension, fs.bytes("HOB.TXT"));
    const std::string no_profile = std::string(folder).append(u_umlaut).append("BER.TXT");
    fs.put(no_profile, fs.bytes("HOB.TXT"));
    const std::string before = fs.bytes("HOB.TXT");

    const std::string in_folder = folder + "HOB.TXT";
    EXPECT_EQ(run(fs, false, {"-q", "--seed", "1", in_folder.c_str()}), 0) << fs.err;
    EXPECT_NE(fs.bytes(in_folder).find(kSign), std::string::npos);
    EXPECT_EQ(run(fs, false, {"-q", "--seed", "1", odd_extension.c_str()}), 0) << fs.err;
    EXPECT_NE(fs.bytes(odd_extension).find(kSign), std::string::npos);

    fs.err.clear();
    EXPECT_EQ(run(fs, false, {"-q", no_profile.c_str()}), 2);
    EXPECT_EQ(fs.bytes(no_profile), before);
    EXPECT_NE(fs.err.find(std::string("the profile name ").append(u_umlaut).append("BER holds a character")),
              std::string::npos)
        << fs.err;
}

// Where standard output and error meet, each numbered message comes before its explanation,
// and each file's lines stay with it.
TEST(Console, LinesKeepTheirOrderWhereOutputAndErrorMeet) {
    MemoryPlatform fs;
    prepare(fs);
    fs.put("NEW.TXT", fs.bytes("HOB.TXT"));
    ASSERT_EQ(run(fs, false, {"-q", "NEW.TXT", "NONE.TXT"}), 2);
    const std::string numbered = "\x82" "b\x82" "e\x82" "f\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA8\x82\xA9\x82\xB5"
                                 "\x82\xA2\x82\xC5\x82\xB7:1\n";
    EXPECT_EQ(fs.console,
              "telka: NEW.TXT: left unchanged:\n" + numbered +
                  "telka: TELKA.CFG: no profile NEW (profiles: HOB, OLD); the profile is the message file's name without its "
                  "extension\n"
                  "telka: NONE.TXT: left unchanged:\n"
                  "File not found --- NONE.TXT\n"
                  "telka: NONE.TXT: no such message file\n");
}

// With several files, a failing one says "left unchanged:" on a line of its own before its
// reason, and nothing before it: not the -v lines of markers that its scan met before the end
// told that it is not Shift-JIS (UTF-8 here, judged at its last line).
TEST(Console, AFailingFileSaysLeftUnchangedFirst) {
    MemoryPlatform fs;
    prepare(fs);
    fs.put("OLD.TXT", mail(kBody, 300) + "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\r\n");  // 日本語の
    ASSERT_EQ(run(fs, false, {"-q", "-v", "--seed", "1", "OLD.TXT", "HOB.TXT"}), 2);
    EXPECT_EQ(fs.err.find("telka: OLD.TXT: left unchanged:\ntelka: OLD.TXT:"), 0u) << fs.err;
    const std::size_t hob = fs.err.find("telka: HOB.TXT:");
    ASSERT_NE(hob, std::string::npos) << fs.err;
    EXPECT_EQ(fs.err.substr(0, hob).find(" -> "), std::string::npos) << fs.err;
    EXPECT_NE(fs.err.find(" -> ", hob), std::string::npos) << fs.err;
    EXPECT_EQ(fs.bytes("OLD.TXT"), mail(kBody, 300) + "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\r\n");
}

// A missing message file is the same two lines and status 1, whether or not TELKA.CFG has its
// profile: the old program's "File not found", not its text for a bad profile, which would
// send the user to a TELKA.CFG that may be right.
TEST(MissingFile, OneMessageAndStatus1WhateverTheProfile) {
    MemoryPlatform no_profile;
    prepare(no_profile);
    EXPECT_EQ(run(no_profile, false, {"-q", "NOPE.TXT"}), 1);
    EXPECT_EQ(no_profile.out, "");
    EXPECT_EQ(no_profile.err, "File not found --- NOPE.TXT\ntelka: NOPE.TXT: no such message file\n");

    MemoryPlatform profile;
    prepare(profile);
    Status st;
    ASSERT_TRUE(profile.remove("OLD.TXT", st));
    EXPECT_EQ(run(profile, false, {"-q", "OLD.TXT"}), 1);
    EXPECT_EQ(profile.out, "");
    EXPECT_EQ(profile.err, "File not found --- OLD.TXT\ntelka: OLD.TXT: no such message file\n");

    MemoryPlatform checked;  // --check reads no message file: its profile is what is missing
    prepare(checked);
    EXPECT_EQ(run(checked, false, {"-q", "--check", "NOPE.TXT"}), 2);
    EXPECT_NE(checked.err.find("TELKA.CFG: no profile NOPE"), std::string::npos) << checked.err;
}

}  // namespace
}  // namespace telka
