#include "driver/run.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/encoding.h"
#include "support/platform_memory.h"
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

// The bytes a rewrite would write; on a UTF-8 terminal the same text in UTF-8, and the
// files named, as head(1) names them.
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
    EXPECT_EQ(terminal.out, pipe.encoding().sjis_to_utf8(pipe.out, true));
    EXPECT_NE(terminal.out.find("本文\r\n署名\r\n/ES"), std::string::npos);

    MemoryPlatform two;
    prepare(two);
    two.stdout_terminal = true;
    ASSERT_EQ(run(two, true, {"-q", "-n", "--seed", "1", "HOB.TXT", "OLD.TXT"}), 0) << two.err;
    const std::string shown = pipe.encoding().sjis_to_utf8(pipe.out, true);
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

// A character of a large file may be split between two buffers of the preview.
TEST(DryRun, ACharacterAcrossBuffersStaysWhole) {
    const std::string message = mail("a" + kBody + kBody, 200000);  // characters at odd and even offsets
    MemoryPlatform fs, pipe;
    prepare(fs, message);
    prepare(pipe, message);
    ASSERT_EQ(run(pipe, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0);
    fs.stdout_terminal = true;
    ASSERT_EQ(run(fs, true, {"-q", "-n", "--seed", "1", "HOB.TXT"}), 0);
    EXPECT_EQ(fs.out, pipe.encoding().sjis_to_utf8(pipe.out, true));
    EXPECT_EQ(fs.out.find("\\x"), std::string::npos) << "no byte was shown as invalid";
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
                  "TELKA.CFG: no profile NEW (profiles: HOB, OLD); the profile is the message file's name without its "
                  "extension\n"
                  "telka: NONE.TXT: left unchanged:\n" + numbered +
                  "telka: NONE.TXT: no such message file\n"
                  "TELKA.CFG: no profile NONE (profiles: HOB, OLD); the profile is the message file's name without its "
                  "extension\n");
}

}  // namespace
}  // namespace telka
