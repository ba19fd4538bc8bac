// The message file is never lost: failures leave it byte for byte as it was and leave no
// work file; a complete run keeps its permissions and never follows a planted link.
#include <filesystem>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/message_folder.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::MessageFolder;
using testing::kConfig;
using testing::message;
using testing::mode_of;
using testing::read_file;
using testing::run_telka;
using testing::write_file;

// The text must differ afterwards: a run that changed nothing would keep the mode too and prove
// nothing.
TEST_F(MessageFolder, PermissionsSurviveTheRewrite) {
    ::chmod(msg_path.c_str(), 0640);
    auto r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(mode_of(msg_path), 0640u);
    EXPECT_NE(read_file(msg_path), original);
    EXPECT_FALSE(fs::exists(work_path));
}

// Puts four kinds of entry under the work file's name in turn and expects the same refusal for
// each, with the entry, the message file and the link's target all unchanged.
TEST_F(MessageFolder, WhatHasTheWorkFilesNameIsLeftAlone) {
    // a killed run's leftover, a file of the user's, a link (never followed), a folder
    const std::string victim = dir.file("victim");
    struct Case { const char* what; std::function<void()> make; };
    const Case cases[] = {
        {"a file", [&] { write_file(work_path, std::string(100000, 'z')); }},
        {"a link", [&] { fs::create_symlink(victim, work_path); }},
        {"a dangling link", [&] { fs::create_symlink(dir.file("nowhere"), work_path); }},
        {"a folder", [&] { fs::create_directory(work_path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(victim, "precious");
        // Clears the entry of the case before; for a link this removes the link itself, not the
        // victim it points to.
        fs::remove_all(work_path);
        c.make();
        // symlink_status looks at the entry itself; following it would report the victim's type
        // for the link and nothing at all for the dangling one.
        const auto before = fs::symlink_status(work_path).type();
        auto r = run();
        EXPECT_EQ(r.status, 1);
        // the old program would have written over a file or through a link; only a folder fails its creation
        const std::string created = before == fs::file_type::directory ? "File can not created --- HOB.TMP\n" : "";
        EXPECT_EQ(r.err, created + "telka: HOB.TMP exists: a run that did not finish left it, "
                                   "or it is a file of yours; telka leaves it alone. Look at it, remove it, and run "
                                   "telka again\n");
        EXPECT_EQ(read_file(msg_path), original);
        // Writing through the link would show here, as victim is its target.
        EXPECT_EQ(read_file(victim), "precious");
        EXPECT_EQ(fs::symlink_status(work_path).type(), before);
        // Only the first case has content of its own to compare; reading a link would read its
        // target.
        if (before == fs::file_type::regular) {
            EXPECT_EQ(read_file(work_path), std::string(100000, 'z'));
        }
    }
    // With the name free again the same run succeeds, so the refusals above came from the entry
    // alone.
    fs::remove_all(work_path);
    auto r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_path)));
}

// Renaming over a file needs write permission on its folder, not on the file, so mode 0444 alone
// would not stop a replacement; the run has to refuse by itself.
TEST_F(MessageFolder, ReadOnlyMessageFileIsNotReplaced) {
    ::chmod(msg_path.c_str(), 0444);
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "telka: HOB.TXT: the file is read-only; it is left unchanged\n");
    expect_untouched();
    EXPECT_EQ(mode_of(msg_path), 0444u);
}

// Renaming a new file onto the link would replace the link and leave the real file with the old
// text, so both the link and its target are checked.
TEST_F(MessageFolder, SymlinkedMessageFileIsRefused) {
    std::string real = dir.file("real.txt");
    fs::rename(msg_path, real);
    // The target is relative and so resolves beside the link, in the test folder.
    fs::create_symlink("real.txt", msg_path);
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(msg_path));
    EXPECT_EQ(read_file(real), original);
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_path)));
}

// Unlike the empty folder above, this one holds a file, which must survive as well. Only the start
// of the error text is compared.
TEST_F(MessageFolder, WorkFileNameTakenByAFolder) {
    fs::create_directory(work_path);
    write_file(work_path + "/inside", "kept");
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("File can not created --- HOB.TMP\n", 0), 0u) << r.err;
    EXPECT_EQ(read_file(msg_path), original);
    EXPECT_EQ(read_file(work_path + "/inside"), "kept");
}

TEST_F(MessageFolder, FullDiskDuringTheScan) {
    original = message(5000);  // about 150 KB
    write_file(msg_path, original);
    auto r = run([] {
        ::signal(SIGXFSZ, SIG_DFL);  // telka itself must turn the signal into an error
        // 64 * 1024 is 65536 bytes, less than half of the text, so the write fails after part of
        // the work file exists.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Status 1 shows that the write returned an error; death by the signal would have given 128 +
    // SIGXFSZ.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HOB.TMP: write failed: File too large"), std::string::npos) << r.err;
    expect_untouched();
}

// An unchanged file goes with success as well as failure: the short file ends with status 0, the
// unended message with status 2, and neither may alter the text or leave a work file.
TEST_F(MessageFolder, FailuresLeaveNothingBehind) {
    struct Case { std::string text; int status; };
    // Ten complete messages come before the unended one, so the error turns up only after good
    // input has been read.
    const Case cases[] = {
        {"short file", 0},
        {message(10) + "DW;CHAT;unended\r\n*SIG*\r\ntext\r\n", 2},
    };
    for (const Case& c : cases) {
        // original changes along with the file, so that it still holds what the file should
        // contain after the run.
        original = c.text;
        write_file(msg_path, original);
        auto r = run();
        EXPECT_EQ(r.status, c.status) << r.err;
        expect_untouched();
    }
}

// With the same seed, the dry run's standard output must equal, byte for byte, the file that the
// real run leaves.
TEST_F(MessageFolder, DryRunShowsWhatARealRunWrites) {
    write_file(dir.file("TELKA.CFG"), kConfig + "HOB2\r\nEND\r\n");
    for (const char* seed : {"1", "7", "65535"}) {
        // The real run of the previous seed rewrote the file, so each seed starts again from the
        // original.
        write_file(msg_path, original);
        auto dry = run_telka(dir.path().string(), {"-n", "--seed", seed, "HOB.TXT"});
        ASSERT_EQ(dry.status, 0) << dry.err;
        expect_untouched();
        auto real = run_telka(dir.path().string(), {"--seed", seed, "HOB.TXT"});
        ASSERT_EQ(real.status, 0) << real.err;
        EXPECT_EQ(read_file(msg_path), dry.out) << "seed " << seed;
        EXPECT_EQ(dry.err, real.out);  // the banner moved to standard error
    }
}

}  // namespace
}  // namespace telka

namespace telka {
namespace {

// Among several files, each starts the random sequence afresh: its result is the one it gets
// alone, whatever comes before it.
TEST_F(MessageFolder, EachOfSeveralFilesGetsTheResultItGetsAlone) {
    // Both files start with the same bytes. NIF.TXT is first run alone to get its expected result,
    // then run after HOB.TXT with the same seed.
    write_file(dir.file("NIF.TXT"), original);
    write_file(dir.file("TELKA.CFG"), testing::kConfig + "NIF\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\none\r\nSIGN_END\r\n"
                                                         "SIGN_02\r\ntwo\r\nSIGN_END\r\nSIGN_03\r\nthree\r\nSIGN_END\r\nEND\r\n");
    auto alone = run_telka(dir.path().string(), {"--seed", "7", "NIF.TXT"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string nif_alone = read_file(dir.file("NIF.TXT"));
    // The run above rewrote NIF.TXT; without this the second run would start from different input.
    write_file(dir.file("NIF.TXT"), original);
    auto both = run_telka(dir.path().string(), {"--seed", "7", "HOB.TXT", "NIF.TXT"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(read_file(dir.file("NIF.TXT")), nif_alone);
    // Shows that HOB.TXT really was processed first; had it been skipped, the comparison above
    // would say nothing about order.
    EXPECT_NE(read_file(msg_path), original);
    EXPECT_EQ(both.out, alone.out) << "one banner";
}

}  // namespace
}  // namespace telka
