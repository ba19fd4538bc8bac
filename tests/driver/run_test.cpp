#include "driver/run.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/encoding.h"
#include "support/platform_memory.h"
#include "support/preview_writer.h"
#include "support/unicode_names.h"
#include "support/platform_wrapper.h"

namespace telka {
namespace {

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
                  "telka: NONE.TXT: left unchanged:\n" + numbered +
                  "telka: NONE.TXT: no such message file\n");
}

// A missing message file is one message and status 1, whether or not TELKA.CFG has its profile;
// the old program's line stays where it wrote one: the numbered text when the profile is not
// there (it read TELKA.CFG first), "File not found" when it is.
TEST(MissingFile, OneMessageAndStatus1WhateverTheProfile) {
    const std::string numbered = "\x82" "b\x82" "e\x82" "f\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA8\x82\xA9\x82\xB5"
                                 "\x82\xA2\x82\xC5\x82\xB7:1\n";
    MemoryPlatform no_profile;
    prepare(no_profile);
    EXPECT_EQ(run(no_profile, false, {"-q", "NOPE.TXT"}), 1);
    EXPECT_EQ(no_profile.out, numbered);
    EXPECT_EQ(no_profile.err, "telka: NOPE.TXT: no such message file\n");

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
