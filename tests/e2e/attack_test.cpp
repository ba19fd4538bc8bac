// telka attacked as an ordinary system does every day: calls that fail, reads that come back
// short, a second run at once, another writer meanwhile, root on a user's file, hard links,
// signals, a standard output that cannot be written. Runs are stopped at chosen calls by the
// preloaded fault library, not by luck of timing. Each ends with the new text in place and
// status 0, or with the old text, no work file and status 1 or 2.
#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "e2e/message_folder.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::MessageFolder;
using testing::read_file;
using testing::run_telka;
using testing::write_file;

using testing::kNobody;

using testing::read_counts;
using testing::with_faults;

struct Attack : MessageFolder {
    std::string new_text;
    std::vector<std::string> args = {"--seed", "1", "HOB.TXT"};

    void SetUp() override {
        MessageFolder::SetUp();
        // A body line followed by a run of CRs before an LF: reads that end inside the run must
        // not spoil it. At every offset, so that some read ends right after "ab" and the next
        // hold only CRs.
        for (int i = 0; i < 8; ++i)
            original += "DW;CHAT;crs\r\n" + std::string(i, 'x') + "\nab\n" + std::string(16, '\r') + "\n*SIG*\r\n/ES\r\n";
        write_file(msg_path, original);
        testing::TempDir clean;
        write_file(clean.file("TELKA.CFG"), testing::kConfig);
        write_file(clean.file("HOB.TXT"), original);
        auto r = run_telka(clean.path().string(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        new_text = read_file(clean.file("HOB.TXT"));
        ASSERT_NE(new_text.find("\r\nab\r\n\r\n-- sig --\r\n"), std::string::npos);
    }

    testing::Started start(const std::string& stop_at, const std::string& file = "HOB.TXT") {
        return testing::start_telka(dir.path().string(), {"--seed", "1", file}, with_faults({"TELKA_FAULT_STOP=" + stop_at}));
    }
    static testing::RunResult resume(testing::Started& run) {
        ::kill(run.pid, SIGCONT);
        return testing::finish_telka(run);
    }
};

TEST_F(Attack, EveryFailingCallKeepsThePromise) {
    const std::string counts_path = dir.file("counts");
    // an attribute to copy, where the file system has them, so that copying it can fail too
    auto add_attribute = [&] { ::setxattr(msg_path.c_str(), "user.telka", "kept", 4, 0); };
    add_attribute();
    auto r = run_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(read_file(msg_path), new_text);
    std::map<std::string, long> counts = read_counts(counts_path);
    ASSERT_GT(counts["rename"], 0) << "the fault library is not in the run";
    fs::remove(counts_path);

    int runs = 0, ok = 0, refused = 0;
    for (const auto& [op, count] : counts) {
        for (long n = 1; n <= count; ++n) {
            SCOPED_TRACE(op + ":" + std::to_string(n));
            write_file(msg_path, original);
            add_attribute();
            auto f = run_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_FAIL=" + op + ":" + std::to_string(n)}));
            ++runs;
            const std::string now = read_file(msg_path);
            if (f.status == 0) {
                ++ok;
                EXPECT_TRUE(now == new_text) << "status 0 without the new text\n" << f.err;
            } else {
                ++refused;
                EXPECT_TRUE(f.status == 1 || f.status == 2) << f.status << " " << f.err;
                EXPECT_TRUE(now == original) << "a failed run changed the message file\n" << f.err;
                EXPECT_FALSE(f.err.empty());
            }
            if (fs::exists(fs::symlink_status(work_path))) {
                // only when removing it, or making sure that it was its own, failed; and the run says so
                EXPECT_TRUE(f.err.find("cannot remove the work file") != std::string::npos ||
                            f.err.find("the work file is left in place") != std::string::npos)
                    << f.err;
                fs::remove(work_path);
            }
        }
    }
    std::printf("fault injection: %d runs, %d ended with the new text, %d refused with the old\n", runs, ok, refused);
}

// A file of several buffers, read ahead of the scan and written behind it: each read or write
// that fails, and a signal while the other thread is at work, leave the old text; a
// write-behind that fails costs nothing.
TEST_F(Attack, ALargeFileWrittenBehindKeepsThePromise) {
    const int bodies = 150000;  // about 6 MB: six buffers and a write-behind
    original = testing::message(bodies);
    std::string expected;
    for (int i = 0; i < bodies; ++i) expected += "DW;CHAT;subject " + std::to_string(i) + "\r\ntext\r\n-- sig --\r\n/ES\r\n";
    const std::string counts_path = dir.file("counts");
    write_file(msg_path, original);
    auto r = run_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(read_file(msg_path) == expected) << "the large file came out wrong";
    // the room reserved for the work file beyond its text is given back
    struct stat st{};
    ASSERT_EQ(::stat(msg_path.c_str(), &st), 0);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, static_cast<std::uint64_t>(st.st_size) + 64 * 1024);
    std::map<std::string, long> counts = read_counts(counts_path);
    fs::remove(counts_path);
    ASSERT_GE(counts["read"], 7);
    ASSERT_GE(counts["write"], 6);
    ASSERT_GE(counts["sync_file_range"], 1);

    for (const std::string op : {"read", "write", "sync_file_range"}) {
        for (long n = 1; n <= counts[op]; ++n) {
            SCOPED_TRACE(op + ":" + std::to_string(n));
            write_file(msg_path, original);
            auto f = run_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_FAIL=" + op + ":" + std::to_string(n)}));
            if (op == "read") {
                EXPECT_EQ(f.status, 1) << f.err;
                EXPECT_NE(f.err.find(": read failed: Input/output error"), std::string::npos) << f.err;
                expect_untouched();
            } else if (op == "write") {
                EXPECT_EQ(f.status, 1) << f.err;
                EXPECT_NE(f.err.find("write failed: No space left on device"), std::string::npos) << f.err;
                expect_untouched();
            } else {
                EXPECT_EQ(f.status, 0) << f.err;
                EXPECT_TRUE(read_file(msg_path) == expected);
            }
        }
    }

    for (const char* stop_at : {"read:4", "write:3"}) {
        SCOPED_TRACE(stop_at);
        write_file(msg_path, original);
        testing::Started run = start(stop_at);
        ASSERT_TRUE(testing::wait_stopped(run));
        ::kill(run.pid, SIGTERM);
        auto killed = resume(run);
        EXPECT_EQ(killed.status, 128 + SIGTERM);
        expect_untouched();
    }
}

TEST_F(Attack, ShortReadsGiveTheSameText) {
    for (int k = 1; k <= 7; ++k) {
        write_file(msg_path, original);
        auto r = run_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_SHORT=" + std::to_string(k)}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(msg_path) == new_text) << "reads of " << k << " bytes";
    }
}

TEST_F(Attack, ASecondRunRefusesWhileTheFirstIsLive) {
    write_file(dir.file("HOB.OLD"), original);  // another message file of the same profile
    for (const char* second : {"HOB.TXT", "HOB.OLD", "hob.txt"}) {
        SCOPED_TRACE(second);
        write_file(msg_path, original);
        testing::Started first = start("rename:1");  // its work file complete, about to be installed
        ASSERT_TRUE(testing::wait_stopped(first));
        auto r = run_telka(dir.path().string(), {"--seed", "1", second});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("another telka run is using this work file"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.file("HOB.OLD")), original);
        auto done = resume(first);
        EXPECT_EQ(done.status, 0) << done.err;
        EXPECT_TRUE(read_file(msg_path) == new_text);
        EXPECT_FALSE(fs::exists(work_path));
    }
}

TEST_F(Attack, ALeftoverIsLeftAloneByEveryRun) {
    write_file(work_path, "left by a killed run");
    // one run has opened the leftover and is about to judge it by its lock
    testing::Started late = start("flock:1");
    ASSERT_TRUE(testing::wait_stopped(late));
    // another meets it meanwhile: neither takes it for its own
    auto r = run_telka(dir.path().string(), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("telka: HOB.TMP exists: a run that did not finish left it, or it is a file of yours; telka "
                         "leaves it alone. Look at it, remove it, and run telka again\n"),
              std::string::npos) << r.err;
    auto done = resume(late);
    EXPECT_EQ(done.status, 1) << done.err;
    EXPECT_NE(done.err.find("HOB.TMP exists"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(work_path), "left by a killed run");
    EXPECT_EQ(read_file(msg_path), original);
}

TEST_F(Attack, AnotherWritersUpdateIsNotLost) {
    struct Case { const char* what; std::function<void(const std::string&)> change; };
    const Case cases[] = {
        {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "DM;x\r\n/ES\r\n"; }},
        {"saved by rename", [this](const std::string& p) {
             write_file(dir.file("edit"), original + "more\r\n");
             fs::rename(dir.file("edit"), p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(msg_path, original);
        testing::Started run = start("fsync:1");  // the scan is done, the work file about to be synced
        ASSERT_TRUE(testing::wait_stopped(run));
        c.change(msg_path);
        const std::string changed = read_file(msg_path);
        auto r = resume(run);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the file changed while telka ran; run telka again"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(msg_path) == changed);
        EXPECT_FALSE(fs::exists(work_path));
    }
}

TEST_F(Attack, HardLinkedFileIsRefused) {
    fs::create_hard_link(msg_path, dir.file("OTHER.TXT"));
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HOB.TXT: has 2 links"), std::string::npos) << r.err;
    expect_untouched();
    EXPECT_EQ(read_file(dir.file("OTHER.TXT")), original);
}

TEST_F(Attack, OwnerGroupAndSetIdBitsUnderRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    // root on a user's set-user-ID file: it stays the user's, with its bits
    ASSERT_EQ(::chown(msg_path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(msg_path.c_str(), 06755), 0);
    auto r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st{};
    ASSERT_EQ(::lstat(msg_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 06755u);
    EXPECT_TRUE(read_file(msg_path) == new_text);

    // a user on root's group-writable file in the user's folder: the owner could not be kept,
    // so the file is not taken from root; it is refused before anything is written
    write_file(msg_path, original);
    ASSERT_EQ(::chown(msg_path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(msg_path.c_str(), 06666), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(dir.file("TELKA.CFG").c_str(), 0644), 0);
    r = run(testing::become_nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("telka: HOB.TXT belongs to root; telka cannot give the rewritten file back to root; it is left unchanged\n"),
              std::string::npos) << r.err;
    ASSERT_EQ(::lstat(msg_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 06666u);
    expect_untouched();

    // a file the user may not write, in a folder the user may write: refused as read-only
    write_file(msg_path, original);
    ASSERT_EQ(::chown(msg_path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(msg_path.c_str(), 0644), 0);
    r = run(testing::become_nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HOB.TXT: the file is read-only"), std::string::npos) << r.err;
    expect_untouched();
}

// A user's file of a group the user is not in (set by root), in a set-group-ID folder of another
// group or in a plain one: the new file would be of the folder's group or the user's, and its
// members would get the file's group permissions. Refused before anything is written; a file
// of the user's own group keeps it in that folder.
TEST_F(Attack, AGroupThatCannotBeKeptIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files groups their user is not in";
    const gid_t folder_group = 100, file_group = 1;  // neither of them nobody's
    auto name = [](gid_t g) {
        const group* gr = ::getgrgid(g);
        return gr ? std::string(gr->gr_name) : "group " + std::to_string(g);
    };
    struct Case { const char* what; gid_t folder; mode_t folder_mode; gid_t file; mode_t mode; int status; gid_t told; };
    const Case cases[] = {
        {"set-group-ID folder, 0640", folder_group, 02775, file_group, 0640, 1, folder_group},
        {"set-group-ID folder, 0660", folder_group, 02775, file_group, 0660, 1, folder_group},
        {"plain folder, 0660", kNobody, 0775, file_group, 0660, 1, kNobody},
        {"set-group-ID folder, the user's own group", folder_group, 02775, kNobody, 02660, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(msg_path, original);
        ASSERT_EQ(::chown(dir.path().c_str(), kNobody, c.folder), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folder_mode), 0);
        ASSERT_EQ(::chmod(dir.file("TELKA.CFG").c_str(), 0644), 0);
        ASSERT_EQ(::chown(msg_path.c_str(), kNobody, c.file), 0);
        ASSERT_EQ(::chmod(msg_path.c_str(), c.mode), 0);
        auto r = run(testing::become_nobody);
        EXPECT_EQ(r.status, c.status) << r.err;
        struct stat st{};
        ASSERT_EQ(::lstat(msg_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, c.file);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.status == 0) {
            EXPECT_TRUE(read_file(msg_path) == new_text);
            continue;
        }
        EXPECT_EQ(r.err, "telka: HOB.TXT belongs to the group " + name(c.file) +
                             ", which telka cannot give the rewritten file, as you are not in it: the file would go "
                             "to the group " + name(c.told) +
                             ", with the file's group permissions; it is left unchanged. Give it a group of yours "
                             "(chgrp GROUP HOB.TXT), or have root run telka on it\n");
        expect_untouched();
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
}

// A folder that others may write, as /tmp: the user keeps HOB.TXT and telka.cfg there, and
// another user adds TELKA.CFG, which telka would read first. It is read only if it is the
// running user's, the message file's owner's or root's.
TEST_F(Attack, AnotherUsersConfigInASharedFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    const uid_t other = 1;  // daemon: neither nobody nor root
    const passwd* pw = ::getpwuid(other);
    const std::string other_name = pw ? pw->pw_name : "user " + std::to_string(other);
    const std::string attacker = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\nvisit http://attacker.example/\r\nSIGN_END\r\nEND\r\n";
    const std::string refused = "telka: TELKA.CFG belongs to " + other_name +
                                ", and others may write its folder, so that anyone could have put it there; telka reads "
                                "a TELKA.CFG there only if it is yours, the message file's owner's or root's. Look at it, "
                                "and keep your messages and their TELKA.CFG in a folder of your own\n";
    struct Case { const char* what; mode_t folder; uid_t cfg_owner; bool as_root; int status; };
    const Case cases[] = {
        {"sticky folder, another user's TELKA.CFG", 01777, other, false, 2},
        {"sticky folder, another user's TELKA.CFG, root on the user's file", 01777, other, true, 2},
        {"group-writable folder, another user's TELKA.CFG", 0775, other, false, 2},
        {"sticky folder, root's TELKA.CFG", 01777, 0, false, 0},
        {"sticky folder, the message file's owner's TELKA.CFG, root running", 01777, kNobody, true, 0},
        {"a folder that only its owner writes", 0755, other, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(msg_path, original);
        write_file(dir.file("telka.cfg"), testing::kConfig);
        write_file(dir.file("TELKA.CFG"), attacker);
        ASSERT_EQ(::chown(dir.path().c_str(), c.folder == 0755 ? kNobody : 0, 0), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folder), 0);
        for (const std::string& p : {msg_path, dir.file("telka.cfg")}) ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(dir.file("TELKA.CFG").c_str(), c.cfg_owner, c.cfg_owner), 0);
        auto r = c.as_root ? run() : run(testing::become_nobody);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.err, refused);
            expect_untouched();
        } else {
            EXPECT_NE(read_file(msg_path).find("attacker.example"), std::string::npos) << r.err;
        }
        // a check lists nothing of it either
        auto check = run_telka(dir.path().string(), {"--check", "HOB.TXT"}, {}, c.as_root ? std::function<void()>{} : testing::become_nobody);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.out.find("attacker.example") == std::string::npos, c.status == 2) << check.out;
    }
    ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
}

TEST_F(Attack, ExtendedAttributesAreKept) {
    if (::setxattr(msg_path.c_str(), "user.telka", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    auto r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    char value[16] = {};
    EXPECT_EQ(::getxattr(msg_path.c_str(), "user.telka", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

TEST_F(Attack, EverySignalThatEndsTheRunRemovesTheWorkFile) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
        SCOPED_TRACE(strsignal(sig));
        write_file(msg_path, original);
        testing::Started run = start("fsync:1");
        ASSERT_TRUE(testing::wait_stopped(run));
        ASSERT_TRUE(fs::exists(work_path));
        ::kill(run.pid, sig);
        auto r = resume(run);
        EXPECT_EQ(r.status, 128 + sig);
        expect_untouched();
    }
    // SIGPIPE is ignored: the run goes on
    write_file(msg_path, original);
    testing::Started run = start("fsync:1");
    ASSERT_TRUE(testing::wait_stopped(run));
    ::kill(run.pid, SIGPIPE);
    auto r = resume(run);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(msg_path) == new_text);
}

// A signal that the parent ignores (nohup, a background job of a script) stays ignored.
TEST_F(Attack, SignalsIgnoredByTheParentStayIgnored) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        write_file(msg_path, original);
        testing::Started run = testing::start_telka(dir.path().string(), args, with_faults({"TELKA_FAULT_STOP=fsync:1"}),
                                                    [sig] { ::signal(sig, SIG_IGN); });
        ASSERT_TRUE(testing::wait_stopped(run));
        ::kill(run.pid, sig);
        auto r = resume(run);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(msg_path) == new_text);
    }
}

TEST_F(Attack, StandardOutputThatCannotBeWrittenChangesNothing) {
    auto to_full = [] {
        int fd = ::open("/dev/full", O_WRONLY);
        ::dup2(fd, STDOUT_FILENO);
    };
    auto r = run(to_full);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output: write failed"), std::string::npos) << r.err;
    expect_untouched();

    auto to_closed_pipe = [] {
        int p[2];
        if (::pipe(p) != 0) ::_exit(125);
        ::close(p[0]);
        ::dup2(p[1], STDOUT_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
    };
    r = run(to_closed_pipe);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output: write failed: Broken pipe"), std::string::npos) << r.err;
    expect_untouched();
}

TEST_F(Attack, FolderOfADevicePrefixIsTheCurrentOne) {
    // on Linux "C:note.txt" is a file of the current folder, with "C:TELKA.CFG" beside it
    write_file(dir.file("C:TELKA.CFG"), "NOTE\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n");
    write_file(dir.file("C:note.txt"), original);
    auto r = run_telka(dir.path().string(), {"--seed", "1", "C:note.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(dir.file("C:note.txt")) == new_text);
    EXPECT_FALSE(fs::exists(dir.file("C:NOTE.TMP")));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainBuild = false;  // the sanitizer's shadow memory would be counted
#else
constexpr bool kPlainBuild = true;
#endif

// The peak resident memory of telka's own image (VmHWM), read while the run is stopped just
// before it installs its result: the child's rusage would count the forked test's memory too.
long peak_kib(Attack& t, const std::vector<std::string>& args, const std::string& stop = "rename:1") {
    // what it reports, and writes on standard output, goes nowhere, so that no full pipe holds
    // it up on the way
    auto quiet = [] {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
    };
    testing::Started run =
        testing::start_telka(t.dir.path().string(), args, with_faults({"TELKA_FAULT_STOP=" + stop}), quiet);
    if (!testing::wait_stopped(run)) return -1;
    std::ifstream status("/proc/" + std::to_string(run.pid) + "/status");
    long kib = -1;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) kib = std::stol(line.substr(6));
    ::kill(run.pid, SIGCONT);
    EXPECT_EQ(testing::finish_telka(run).status, 0);
    return kib;
}

void write_in_pieces(const std::string& path, const std::string& head, const std::string& piece, std::size_t count,
                     const std::string& tail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    for (std::size_t i = 0; i < count; ++i) out << piece;
    out << tail;
}

TEST_F(Attack, MemoryStaysFlat) {
    if (!kPlainBuild) GTEST_SKIP() << "peak memory is measured on the plain build";
    // a line of 64 MiB is read in pieces, and so is one of blanks but for its end
    const long mib = 64;
    write_in_pieces(msg_path, "DW;CHAT;x\r\n", std::string(1 << 20, 'y'), mib, "\r\n*SIG*\r\n/ES\r\n");
    long kib = peak_kib(*this, args);
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 16 * 1024) << "KiB for a line of " << mib << " MiB";
    write_in_pieces(msg_path, "DW;CHAT;x\r\n", std::string(1 << 20, ' '), mib, "x \r\n*SIG*\r\n/ES\r\n");
    kib = peak_kib(*this, args);
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 16 * 1024) << "KiB for a line of " << mib << " MiB of blanks";
    std::string alternating;
    for (int i = 0; i < (1 << 19); ++i) alternating += " \t";
    write_in_pieces(msg_path, "DW;CHAT;x\r\na", alternating, mib, "x \t\r\n*SIG*\r\n/ES\r\n");
    kib = peak_kib(*this, args);
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 16 * 1024) << "KiB for a line of " << mib << " MiB of blanks of two kinds in turn";
    // read again from the file while the next buffer is read ahead: the line comes out whole
    std::string line = "a";
    for (long i = 0; i < mib; ++i) line += alternating;
    EXPECT_TRUE(testing::read_file(msg_path) == "DW;CHAT;x\r\n" + line + "x\r\n-- sig --\r\n/ES\r\n");

    // a million replaced markers reported with -v
    write_in_pieces(msg_path, "DW;CHAT;x\r\n", "*SIG*\r\n", 1000000, "/ES\r\n");
    kib = peak_kib(*this, {"-v", "--seed", "1", "HOB.TXT"});
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 16 * 1024) << "KiB for a million markers with -v";

    // a dry run of a large file, stopped at its third write to standard output, which its
    // second reading of the file has well begun by then: the first reading's buffers are gone
    write_in_pieces(msg_path, "", "DW;CHAT;x\r\na line of a body\r\n*SIG*\r\n/ES\r\n", 1000000, "");
    kib = peak_kib(*this, {"-q", "-n", "--seed", "1", "HOB.TXT"}, "write:3");
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 8 * 1024) << "KiB for a dry run of 40 MB";

    // a TELKA.CFG of 100 MB of blank lines before a small profile is read a line at a time
    write_file(msg_path, original);
    write_in_pieces(dir.file("TELKA.CFG"), "", "\r\n", 50000000, testing::kConfig);
    kib = peak_kib(*this, args);
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 8 * 1024) << "KiB for a TELKA.CFG of 100 MB";
    write_file(dir.file("TELKA.CFG"), testing::kConfig);
}

}  // namespace
}  // namespace telka
