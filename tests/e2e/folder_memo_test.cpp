// What a run of several files keeps of their folder (TELKA.CFG and the folder's names) is the
// folder's only while it is the same: a folder renamed, or a name added to it, between two files
// of one run is seen by the second. Each moment is a call of the run, stopped there.
#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_binary.h"
#include "test_util.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::numbered;
using testing::read_file;
using testing::write_file;

std::string mail(const std::string& tag) {
    std::string message = "DM;SUZUKI;x\r\n";
    while (message.size() < 300) message += "a line of the body of " + tag + "\r\n";
    return message + "*SIG*\r\n/ES\r\n";
}

std::string profiles(const std::string& tag) {
    std::string cfg;
    for (const char* name : {"A", "B", "C", "D"})
        cfg += std::string(name) + "\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- " + tag + " " + name + " --\r\nSIGN_END\r\nEND\r\n";
    return cfg;
}

// Runs telka in `dir`, stopped before the call `moment`, where `meanwhile` changes the folder.
testing::RunResult run_changed_at(const testing::TempDir& dir, const std::vector<std::string>& args,
                                  const std::string& moment, const std::function<void()>& meanwhile) {
    testing::Started run =
        testing::start_telka(dir.path().string(), args, testing::with_faults({"TELKA_FAULT_STOP=" + moment}));
    EXPECT_TRUE(testing::wait_stopped(run)) << moment << " was never reached";
    meanwhile();
    ::kill(run.pid, SIGCONT);
    return testing::finish_telka(run);
}

// The folder is renamed as the first file's work file is given its mode (the last step before
// the next file begins: its rename may come after), and another of its name made, with a
// TELKA.CFG of the same size: the second file is the new folder's, read with its profile.
TEST(FolderMemo, AFolderRenamedBetweenTwoFiles) {
    testing::TempDir dir;
    fs::create_directory(dir.file("sub"));
    write_file(dir.file("sub/TELKA.CFG"), profiles("old"));
    write_file(dir.file("sub/A.TXT"), mail("A"));
    write_file(dir.file("sub/B.TXT"), mail("B"));
    testing::RunResult r = run_changed_at(dir, {"-q", "--seed", "1", "sub/A.TXT", "sub/B.TXT"}, "fchmod:1", [&] {
        fs::rename(dir.file("sub"), dir.file("was"));
        fs::create_directory(dir.file("sub"));
        write_file(dir.file("sub/TELKA.CFG"), profiles("new"));
        write_file(dir.file("sub/B.TXT"), mail("B"));
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir.file("was/A.TXT")).find("-- old A --"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("was/B.TXT")), mail("B"));
    EXPECT_NE(read_file(dir.file("sub/B.TXT")).find("-- new B --"), std::string::npos) << read_file(dir.file("sub/B.TXT"));
}

// A dry run changes nothing in the folder, so a file may take the names listed for the file
// before it: a telka.cfg beside TELKA.CFG made as the second file is shown is warned of for the
// third and fourth, and only for them.
TEST(FolderMemo, ANameAddedBetweenTwoFilesOfADryRun) {
    testing::TempDir dir;
    write_file(dir.file("TELKA.CFG"), profiles("one"));
    write_file(dir.file("A.TXT"), mail("A"));
    write_file(dir.file("B.TXT"), mail("B"));
    const std::vector<std::string> args = {"-q", "-n", "--seed", "1", "A.TXT", "B.TXT", "A.TXT", "B.TXT"};
    testing::RunResult r = run_changed_at(dir, args, "write:2", [&] { write_file(dir.file("telka.cfg"), profiles("two")); });
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "telka: TELKA.CFG: warning: this folder also holds telka.cfg, whose name differs only "
                                "in letter case; telka reads TELKA.CFG\n";
    EXPECT_EQ(r.err, warning + warning);
    EXPECT_EQ(r.out.find("-- two"), std::string::npos);
}

// A writing run changes its folder with every file (a work file made, then renamed over the
// message file): a telka.cfg made beside TELKA.CFG as the fourth file's work file is given its
// mode (its last step before the fifth file begins) is warned of for every file after it, and
// for none before; in a small folder, and in one large
// enough for the system to be asked to watch its names (25,000 of them, ten files), which it
// does from the third file on.
TEST(FolderMemo, ANameAddedBetweenTwoFilesOfARewrite) {
    for (const int others : {0, 25000}) {
        SCOPED_TRACE(others);
        testing::TempDir dir;
        std::string cfg;
        std::vector<std::string> args = {"-q", "--seed", "1"};
        for (int i = 0; i < 10; ++i) {
            const std::string name = numbered("M", i);
            cfg += name + "\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- " + name + " --\r\nSIGN_END\r\nEND\r\n";
            write_file(dir.file(name + ".TXT"), mail(name));
            args.push_back(name + ".TXT");
        }
        write_file(dir.file("TELKA.CFG"), cfg);
        for (int i = 0; i < others; ++i) write_file(dir.file("other" + std::to_string(i)), "");
        testing::RunResult r = run_changed_at(dir, args, "fchmod:4", [&] { write_file(dir.file("telka.cfg"), cfg); });
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string warning = "telka: TELKA.CFG: warning: this folder also holds telka.cfg, whose name differs "
                                    "only in letter case; telka reads TELKA.CFG\n";
        std::string six;
        for (int i = 0; i < 6; ++i) six += warning;
        EXPECT_EQ(r.err, six);
        EXPECT_NE(read_file(dir.file("M9.TXT")).find("-- M9 --"), std::string::npos);
    }
}

// In a folder that others may write, TELKA.CFG is read for a file only if it is the running
// user's, root's or that file's owner's: the run kept what it read of it for the first file,
// whose owner it belongs to, and refuses it all the same for the second, another user's.
TEST(FolderMemo, ASharedFolderRefusesTheConfigForEachFileAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    const uid_t nobody = 65534, other = 1;
    testing::TempDir dir;
    write_file(dir.file("TELKA.CFG"), profiles("shared"));
    write_file(dir.file("A.TXT"), mail("A"));
    write_file(dir.file("B.TXT"), mail("B"));
    ASSERT_EQ(::chown(dir.file("TELKA.CFG").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(dir.file("A.TXT").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(dir.file("B.TXT").c_str(), other, other), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    testing::RunResult r = testing::run_telka(dir.path().string(), {"-q", "--seed", "1", "A.TXT", "B.TXT"});
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(read_file(dir.file("A.TXT")).find("-- shared A --"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("B.TXT")), mail("B"));
    EXPECT_NE(r.err.find("B.TXT: left unchanged:\ntelka: TELKA.CFG belongs to "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace telka
