// Every file operation that can fail, failed on purpose, and input that must never hurt: each
// run ends with a clear message and an honest status, and the message file is either
// rewritten or exactly as it was, with no work file left.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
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

bool is_root() { return ::geteuid() == 0; }

// A string literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

// Permission bits bind root only on a guess, so under root the child runs as nobody.
void as_ordinary_user() {
    ::alarm(60);
    if (::geteuid() == 0) testing::become_nobody();
}

struct Faults : MessageFolder {
    void SetUp() override {
        MessageFolder::SetUp();
        if (is_root()) {
            for (const std::string& p : {dir.path().string(), dir.file("TELKA.CFG"), msg_path})
                EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
        }
    }
    testing::RunResult run_as_user() { return run(as_ordinary_user); }
};

TEST_F(Faults, ConfigUnreadable) {
    ::chmod(dir.file("TELKA.CFG").c_str(), 0);
    auto r = run_as_user();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "telka: TELKA.CFG: Permission denied\n") << "a file that is there is not called missing";
    expect_untouched();
}

TEST_F(Faults, MessageFileUnreadable) {
    ::chmod(msg_path.c_str(), 0);
    auto r = run_as_user();
    ::chmod(msg_path.c_str(), 0644);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "telka: HOB.TXT: Permission denied\n");
    expect_untouched();
}

TEST_F(Faults, FolderNotWritable) {
    ::chmod(dir.path().c_str(), 0555);
    auto r = run_as_user();
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "File can not created --- HOB.TMP\ntelka: cannot create the work file HOB.TMP: Permission denied\n");
    expect_untouched();
}

TEST_F(Faults, WorkFileNameHeldByAnotherUser) {
    if (!is_root()) GTEST_SKIP() << "needs root to give a file to another user";
    // a sticky folder of root's, like /tmp: only a file's owner may remove it
    ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
    ::chmod(dir.path().c_str(), 01777);
    write_file(work_path, "another user's file");
    ASSERT_EQ(::chown(work_path.c_str(), 12345, 12345), 0);
    ::chmod(work_path.c_str(), 0600);
    auto r = run_as_user();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("File can not created --- HOB.TMP\n", 0), 0u) << r.err;
    EXPECT_EQ(read_file(msg_path), original);
    EXPECT_EQ(read_file(work_path), "another user's file");
}

// A file system that reports a write error only at the close (NFS, SMB, FUSE): every close of
// a run failing in turn, through the fault library. The one that tells of the work file's text
// comes before the rename, so the old text stays; a dry run's standard output fails the run.
TEST_F(MessageFolder, AFailingCloseIsMetBeforeTheRename) {
    for (bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "run");
        const std::vector<std::string> args = dry ? std::vector<std::string>{"-n", "--seed", "1", "HOB.TXT"}
                                                  : std::vector<std::string>{"--seed", "1", "HOB.TXT"};
        const std::string counts_path = dir.path().string() + "/../close-counts";
        auto r = run_telka(dir.path().string(), args, testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
        ASSERT_EQ(r.status, 0) << r.err;
        const long closes = testing::read_counts(counts_path)["close"];
        fs::remove(counts_path);
        const std::string told = dry ? "telka: standard output: close failed: Input/output error\n"
                                     : "telka: HOB.TMP: close failed: Input/output error\n";
        int met = 0;
        for (long n = 1; n <= closes; ++n) {
            write_file(msg_path, original);
            auto f = run_telka(dir.path().string(), args,
                               testing::with_faults({"TELKA_FAULT_FAIL=close:" + std::to_string(n)}));
            if (f.err.find(told) == std::string::npos) continue;
            ++met;
            EXPECT_EQ(f.status, 1);
            expect_untouched();
        }
        EXPECT_EQ(met, 1) << "the close that tells was not met, or met twice";
    }
}

// A large work file is synced while it is written; when such a sync fails, the system would
// let the final one succeed (it tells of a lost write once), so the failed one ends the run.
TEST_F(MessageFolder, AFailedSyncBehindTheWritesEndsTheRun) {
    original = testing::message(1000000);  // 45 MB: a sync goes behind the writes
    write_file(msg_path, original);
    const std::string counts_path = dir.path().string() + "/../sync-counts";
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(testing::read_counts(counts_path)["fsync"], 3) << "a sync behind, then the work file's and the folder's";
    fs::remove(counts_path);
    write_file(msg_path, original);
    auto f = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, testing::with_faults({"TELKA_FAULT_FAIL=fsync:1"}));
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "telka: HOB.TMP: sync failed: Input/output error\n");
    expect_untouched();
}

// A file system that ends a read before the file's end (FUSE or network under error): the text
// after it would be lost, so nothing is replaced, and a dry run fails too.
TEST_F(MessageFolder, AReadThatEndsEarlyLeavesTheFile) {
    original = testing::message(20) + "x";
    ASSERT_EQ(original.size(), 791u);
    for (const char* dry : {"", "-n"}) {
        SCOPED_TRACE(dry);
        write_file(msg_path, original);
        std::vector<std::string> args = {"--seed", "1", "HOB.TXT"};
        if (*dry) args.insert(args.begin(), dry);
        auto r = run_telka(dir.path().string(), args, testing::with_faults({"TELKA_FAULT_EOF=391"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("telka: HOB.TXT: the read ended at 391 of 791 bytes; it is left unchanged\n"),
                  std::string::npos)
            << r.err;
        expect_untouched();
    }
}

// A POSIX ACL as its attribute holds it: a version, then each entry's tag, permissions and id.
std::string acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string blob("\x02\0\0\0", 4);
    for (const auto& [tag, perm, id] : entries) {
        const unsigned char e[8] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
                                    static_cast<unsigned char>(perm), 0, static_cast<unsigned char>(id),
                                    static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id >> 16),
                                    static_cast<unsigned char>(id >> 24)};
        blob.append(reinterpret_cast<const char*>(e), sizeof e);
    }
    return blob;
}

std::string access_acl(const std::string& path) {
    char buf[256];
    ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// A folder's default ACL (setfacl -d -m u:12345:rw .) would be the work file's from its creation:
// the new file has exactly the old one's permissions, its own ACL if it had one, and where the
// inherited one cannot be taken off, nothing is replaced.
TEST_F(MessageFolder, AFoldersDefaultAclGivesNoOneTheNewText) {
    constexpr std::uint32_t kAny = 0xFFFFFFFF, kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
    const std::string folder_default =
        acl({{kUserObj, 6, kAny}, {kUser, 6, 12345}, {kGroupObj, 6, kAny}, {kMask, 6, kAny}, {kOther, 0, kAny}});
    if (::setxattr(dir.path().c_str(), "system.posix_acl_default", folder_default.data(), folder_default.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
    ASSERT_EQ(::chmod(msg_path.c_str(), 0660), 0);
    ASSERT_EQ(access_acl(msg_path), "");
    auto r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(msg_path), rewritten(original));
    EXPECT_EQ(access_acl(msg_path), "") << "the folder's default ACL reached the new file";
    EXPECT_EQ(testing::mode_of(msg_path), 0660u);

    write_file(msg_path, original);
    auto refused = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"},
                             testing::with_faults({"TELKA_FAULT_FAIL=fremovexattr:1"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("telka: HOB.TMP: cannot remove the access ACL that it took from the folder's default "
                               "ACL: Input/output error\n"),
              std::string::npos)
        << refused.err;
    expect_untouched();

    const std::string own = acl({{kUserObj, 6, kAny}, {kUser, 4, 54321}, {kGroupObj, 4, kAny}, {kMask, 4, kAny}, {kOther, 0, kAny}});
    ASSERT_EQ(::setxattr(msg_path.c_str(), "system.posix_acl_access", own.data(), own.size(), 0), 0);
    const std::string had = access_acl(msg_path);
    const mode_t mode = testing::mode_of(msg_path);
    r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(access_acl(msg_path), had) << "the file's own ACL is kept";
    EXPECT_EQ(testing::mode_of(msg_path), mode);
}

// A filesystem of its own, mounted over a folder of the test, so that it can be filled.
struct SmallDisk : MessageFolder {
    std::string mount_point;
    bool mounted = false;
    void SetUp() override {
        mount_point = dir.file("disk");
        fs::create_directory(mount_point);
        mounted = ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted) GTEST_SKIP() << "cannot mount a small filesystem here";
        msg_path = mount_point + "/HOB.TXT";
        work_path = mount_point + "/HOB.TMP";
        original = testing::message(5000);  // about 150 KB: the work file cannot fit beside it
        write_file(mount_point + "/TELKA.CFG", testing::kConfig);
        write_file(msg_path, original);
    }
    void TearDown() override {
        if (mounted) ::umount(mount_point.c_str());
    }
    testing::RunResult run_here() { return run_telka(mount_point, {"--seed", "1", "HOB.TXT"}); }
};

TEST_F(SmallDisk, FullDuringTheScan) {
    auto r = run_here();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HOB.TMP: write failed: No space left on device"), std::string::npos) << r.err;
    expect_untouched();
}

TEST_F(SmallDisk, FullBeforeTheWorkFileStarts) {
    original = testing::message(100);
    write_file(msg_path, original);
    std::string filler = mount_point + "/filler";
    FILE* f = std::fopen(filler.c_str(), "wb");
    std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    auto r = run_here();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    expect_untouched();
}

// `lower` seen through bindfs at `at`, a FUSE file system, for as long as it lives; not mounted
// where FUSE or bindfs is not to be had.
struct BindfsMount {
    BindfsMount(const std::string& lower, const std::string& at) : at_(at) {
        fs::create_directory(lower);
        fs::create_directory(at);
        mounted = std::system(("bindfs " + lower + " " + at + " 2>/dev/null").c_str()) == 0;
    }
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;
    ~BindfsMount() {
        if (mounted) (void)std::system(("fusermount -u " + at_ + " 2>/dev/null || umount " + at_).c_str());
    }
    bool mounted = false;

private:
    std::string at_;
};

// A FUSE file system (bindfs, where it is installed and may be mounted): told by statfs, it has
// the work file and the message file read again by name before the rename (and the message
// file's name after it, to see that it is the new text), and a same-size
// edit of the message file from beneath it, with its time set back, is not lost.
TEST_F(MessageFolder, OnFuseTheContentIsReadAgain) {
    const std::string lower = dir.file("lower"), mount_point = dir.file("fuse");
    const BindfsMount fuse(lower, mount_point);
    if (!fuse.mounted) GTEST_SKIP() << "no FUSE file system can be mounted here (bindfs)";
    write_file(lower + "/TELKA.CFG", testing::kConfig);
    const std::string counts_path = dir.file("counts");
    auto opens = [&](const std::string& folder) {
        write_file(folder + "/HOB.TXT", original);
        auto r = run_telka(folder, {"--seed", "1", "HOB.TXT"}, testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(folder + "/HOB.TXT"), rewritten(original));
        return testing::read_counts(counts_path)["open"];
    };
    // before the rename, and the message file's name once more after it
    EXPECT_EQ(opens(mount_point), opens(dir.path().string()) + 3) << "the files are not opened again on FUSE";

    write_file(lower + "/HOB.TXT", original);
    testing::Started run = testing::start_telka(mount_point, {"--seed", "1", "HOB.TXT"},
                                                testing::with_faults({"TELKA_FAULT_STOP=fsync:1"}));
    ASSERT_TRUE(testing::wait_stopped(run));
    struct stat before{};
    ASSERT_EQ(::stat((lower + "/HOB.TXT").c_str(), &before), 0);
    std::string edited = original;
    edited[0] = 'X';
    write_file(lower + "/HOB.TXT", edited);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (lower + "/HOB.TXT").c_str(), times, 0), 0);
    ::kill(run.pid, SIGCONT);
    auto r = testing::finish_telka(run);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "telka: HOB.TXT: the file changed while telka ran; run telka again; it is left unchanged\n");
    EXPECT_EQ(read_file(lower + "/HOB.TXT"), edited);
    EXPECT_FALSE(fs::exists(lower + "/HOB.TMP"));
}

// On FUSE the work file is replaced from beneath while the run is paused (another client of the
// server), then the run's write or first sync fails: the name still shows the run's number
// from the kernel's cache, but the content tells, and the other file is left where it is. Where
// nothing replaced it, the run's own work file is removed as anywhere.
TEST_F(MessageFolder, OnFuseAFailedRunLeavesAWorkFileThatIsNotItsOwn) {
    const std::string lower = dir.file("lower"), mount_point = dir.file("fuse");
    const BindfsMount fuse(lower, mount_point);
    if (!fuse.mounted) GTEST_SKIP() << "no FUSE file system can be mounted here (bindfs)";
    write_file(lower + "/TELKA.CFG", testing::kConfig);
    struct Case { const char* op; bool replaced; const char* failed; };
    // the second write of a file of a few buffers: the first one's megabyte is there to compare (a
    // work file with nothing written yet has only the client's cached size to show)
    const Case cases[] = {
        {"fsync:1", true, "HOB.TMP: sync failed: Input/output error"},
        {"write:2", true, "HOB.TMP: write failed: No space left on device"},
        {"fsync:1", false, "HOB.TMP: sync failed: Input/output error"},
        {"write:2", false, "HOB.TMP: write failed: No space left on device"},
    };
    const std::string other = "another client's work file\r\n";
    original = testing::message(60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.replaced ? ", replaced" : ""));
        // through the mount, whose cache would otherwise show the last run's file for a while
        write_file(mount_point + "/HOB.TXT", original);
        testing::Started run = testing::start_telka(
            mount_point, {"-q", "--seed", "1", "HOB.TXT"},
            testing::with_faults({std::string("TELKA_FAULT_STOP=") + c.op, std::string("TELKA_FAULT_FAIL=") + c.op}));
        ASSERT_TRUE(testing::wait_stopped(run)) << testing::finish_telka(run).err;
        ASSERT_TRUE(fs::exists(lower + "/HOB.TMP"));
        if (c.replaced) {
            fs::remove(lower + "/HOB.TMP");
            write_file(lower + "/HOB.TMP", other);
        }
        ::kill(run.pid, SIGCONT);
        auto r = testing::finish_telka(run);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.failed), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(lower + "/HOB.TXT") == original);
        if (c.replaced) {
            ASSERT_TRUE(fs::exists(lower + "/HOB.TMP")) << "another client's file was removed\n" << r.err;
            EXPECT_EQ(read_file(lower + "/HOB.TMP"), other);
            EXPECT_TRUE(r.err.find("HOB.TMP: the file named HOB.TMP is not the work file telka wrote") != std::string::npos ||
                        r.err.find("HOB.TMP: the work file is left in place") != std::string::npos)
                << r.err;
            fs::remove(lower + "/HOB.TMP");
        } else {
            EXPECT_FALSE(fs::exists(lower + "/HOB.TMP")) << r.err;
        }
    }
}

// A signal while the work file is being written: on a local disk its number tells that the file
// at its name is the run's, which is removed. On FUSE (another client of the server may have put
// its own file there, and the kernel's cache shows the run's number for it) no handler can tell:
// the file is left, whoever's it is, and the run says so.
TEST_F(MessageFolder, OnFuseASignalLeavesTheWorkFileAndSaysSo) {
    const std::string lower = dir.file("lower"), mount_point = dir.file("fuse");
    const BindfsMount fuse(lower, mount_point);
    if (!fuse.mounted) GTEST_SKIP() << "no FUSE file system can be mounted here (bindfs)";
    write_file(lower + "/TELKA.CFG", testing::kConfig);
    write_file(dir.file("TELKA.CFG"), testing::kConfig);
    struct Case { bool fuse; bool replaced; };
    const Case cases[] = {{false, false}, {true, false}, {true, true}};
    const std::string other = "another client's work file\r\n";
    const std::string said = "telka: HOB.TMP: ended by a signal; the work file is left in place, as on a network file "
                             "system telka cannot tell at once that the file of that name is still its own: look at "
                             "it, and remove it\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fuse ? "FUSE" : "local") + (c.replaced ? ", replaced" : ""));
        const std::string folder = c.fuse ? mount_point : dir.path().string();
        const std::string below = c.fuse ? lower : folder;
        write_file(folder + "/HOB.TXT", original);
        testing::Started run = testing::start_telka(folder, {"-q", "--seed", "1", "HOB.TXT"},
                                                    testing::with_faults({"TELKA_FAULT_STOP=fsync:1"}));
        ASSERT_TRUE(testing::wait_stopped(run)) << testing::finish_telka(run).err;
        ASSERT_TRUE(fs::exists(below + "/HOB.TMP"));
        if (c.replaced) {
            fs::remove(below + "/HOB.TMP");
            write_file(below + "/HOB.TMP", other);
        }
        ::kill(run.pid, SIGTERM);
        ::kill(run.pid, SIGCONT);
        auto r = testing::finish_telka(run);
        EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
        EXPECT_TRUE(read_file(below + "/HOB.TXT") == original);
        if (!c.fuse) {
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(fs::exists(below + "/HOB.TMP"));
            continue;
        }
        EXPECT_EQ(r.err, said);
        ASSERT_TRUE(fs::exists(below + "/HOB.TMP")) << "a file not proven the run's was removed";
        if (c.replaced) {
            EXPECT_EQ(read_file(below + "/HOB.TMP"), other);
        }
        fs::remove(below + "/HOB.TMP");
    }
}

// After a failure on FUSE the work file is read again, to tell that it is the run's, before it
// is removed: a signal meanwhile ends the run there and then, as it would anywhere, and leaves
// the file it has not proven its own. The run is paused in that reading.
TEST_F(MessageFolder, OnFuseASignalWhileAFailedRunReadsItsWorkFileEndsItAtOnce) {
    const std::string lower = dir.file("lower"), mount_point = dir.file("fuse");
    const BindfsMount fuse(lower, mount_point);
    if (!fuse.mounted) GTEST_SKIP() << "no FUSE file system can be mounted here (bindfs)";
    write_file(lower + "/TELKA.CFG", testing::kConfig);
    original = testing::message(60000);
    const std::string counts_path = dir.file("counts");
    const std::vector<std::string> fail = {"TELKA_FAULT_FAIL=main_fsync:1"};
    // the reads of a failed run: its last but one is of the work file's last megabyte, and the
    // file's reading by its name follows
    write_file(mount_point + "/HOB.TXT", original);
    std::vector<std::string> counted = fail;
    counted.push_back("TELKA_FAULT_COUNT=" + counts_path);
    auto failed = run_telka(mount_point, {"-q", "--seed", "1", "HOB.TXT"}, testing::with_faults(counted));
    ASSERT_EQ(failed.status, 1) << failed.err;
    ASSERT_FALSE(fs::exists(lower + "/HOB.TMP")) << "the run's own work file is removed after a failure";
    const long preads = testing::read_counts(counts_path)["pread"];
    ASSERT_GT(preads, static_cast<long>(original.size() >> 20)) << "the work file is not read again";

    std::vector<std::string> paused = fail;
    paused.push_back("TELKA_FAULT_STOP=pread:" + std::to_string(preads - 1));
    testing::Started run = testing::start_telka(mount_point, {"-q", "--seed", "1", "HOB.TXT"}, testing::with_faults(paused));
    ASSERT_TRUE(testing::wait_stopped(run)) << testing::finish_telka(run).err;
    ::kill(run.pid, SIGINT);
    ::kill(run.pid, SIGCONT);
    auto r = testing::finish_telka(run);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    // ended before the failure is told, which comes once the work file is dealt with
    EXPECT_TRUE(r.err.starts_with("telka: HOB.TMP: ended by a signal; the work file is left in place"))
        << "the signal waited for the reading and the removal\n" << r.err;
    EXPECT_TRUE(read_file(lower + "/HOB.TXT") == original);
    EXPECT_TRUE(fs::exists(lower + "/HOB.TMP"));
}

// On FUSE the message file and the work file are read again just before the rename, as long as
// they are: a signal meanwhile ends the run there and then, with the message file as it was and
// the work file left, as the run says. The run is paused in the last megabyte of each.
TEST_F(MessageFolder, OnFuseASignalWhileTheFilesAreReadAgainBeforeTheRenameEndsTheRunAtOnce) {
    const std::string lower = dir.file("lower"), mount_point = dir.file("fuse");
    const BindfsMount fuse(lower, mount_point);
    if (!fuse.mounted) GTEST_SKIP() << "no FUSE file system can be mounted here (bindfs)";
    write_file(lower + "/TELKA.CFG", testing::kConfig);
    original = testing::message(60000);
    const std::string counts_path = dir.file("counts");
    write_file(mount_point + "/HOB.TXT", original);
    auto done = run_telka(mount_point, {"-q", "--seed", "1", "HOB.TXT"},
                          testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    ASSERT_EQ(done.status, 0) << done.err;
    const std::string rewritten = read_file(lower + "/HOB.TXT");
    std::map<std::string, long> counts = testing::read_counts(counts_path);
    // After the message file's reading come the work file's by its name and the new text's, a
    // megabyte at a time and one more read at the end; the work file's by its handle comes
    // before that by its name.
    const long reads_by_name = static_cast<long>((rewritten.size() + (1 << 20) - 1) >> 20) + 1;
    ASSERT_GT(counts["read"], 2 * reads_by_name + 1);
    ASSERT_GT(counts["pread"], reads_by_name);
    struct Case { const char* what; std::string stop; int sig; bool message_open; };
    const Case cases[] = {
        {"the message file", "read:" + std::to_string(counts["read"] - 2 * reads_by_name - 1), SIGTERM, true},
        {"the work file", "pread:" + std::to_string(counts["pread"] - 1), SIGINT, false},
    };
    // whether the paused run has the message file open: read again, it is
    const auto message_open = [&mount_point](pid_t pid) {
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
            std::error_code ec;
            if (fs::read_symlink(fd.path(), ec) == fs::path(mount_point) / "HOB.TXT") return true;
        }
        return false;
    };
    const std::string said = "telka: HOB.TMP: ended by a signal; the work file is left in place, as on a network file "
                             "system telka cannot tell at once that the file of that name is still its own: look at "
                             "it, and remove it\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(mount_point + "/HOB.TXT", original);
        testing::Started run = testing::start_telka(mount_point, {"-q", "--seed", "1", "HOB.TXT"},
                                                    testing::with_faults({"TELKA_FAULT_STOP=" + c.stop}));
        ASSERT_TRUE(testing::wait_stopped(run)) << testing::finish_telka(run).err;
        ASSERT_EQ(fs::file_size(lower + "/HOB.TMP"), rewritten.size()) << "paused before the work file was complete";
        EXPECT_EQ(message_open(run.pid), c.message_open) << "paused elsewhere";
        ::kill(run.pid, c.sig);
        ::kill(run.pid, SIGCONT);
        auto r = testing::finish_telka(run);
        EXPECT_EQ(r.status, 128 + c.sig) << r.err;
        EXPECT_EQ(r.err, said) << "the signal waited for the reading";
        EXPECT_TRUE(read_file(lower + "/HOB.TXT") == original) << "renamed before the signal was let in";
        EXPECT_TRUE(fs::exists(lower + "/HOB.TMP") && read_file(lower + "/HOB.TMP") == rewritten);
        fs::remove(lower + "/HOB.TMP");
    }
}

// Things that are not message files or configurations at all.
TEST_F(MessageFolder, NotRegularFilesAreRefused) {
    struct Case { const char* name; std::function<void(const std::string&)> make; const char* reason; };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "is a directory"},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
    };
    for (const char* file : {"HOB.TXT", "TELKA.CFG"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + " is " + c.name);
            std::string path = dir.file(file);
            fs::remove(path);
            c.make(path);
            auto r = run([] { ::alarm(20); });
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string("telka: ") + file + ": " + c.reason + "\n");
            EXPECT_FALSE(fs::exists(fs::symlink_status(work_path)));
            fs::remove_all(path);
            write_file(msg_path, original);
            write_file(dir.file("TELKA.CFG"), testing::kConfig);
        }
    }
}

TEST_F(MessageFolder, OddContentEndsCleanly) {
    const std::string marker_body = "DW;CHAT;s\r\n*SIG*\r\n/ES\r\n";
    const std::string pad(300, 'p');
    std::string huge(10 * 1024 * 1024, 'h');
    struct Case { const char* what; std::string in; int status; std::string out; };
    const Case cases[] = {
        {"empty", "", 0, ""},
        {"only Ctrl-Z", std::string(300, '\x1A'), 0, std::string(300, '\x1A')},
        {"only CRs", std::string(300, '\r'), 0, "\r\n"},
        {"a Ctrl-Z first, long text after it", std::string(1, '\x1A').append(300, 'x'), 2, std::string(1, '\x1A').append(300, 'x')},
        {"a Ctrl-Z first, padding after it", std::string(1, '\x1A').append(300, ' '), 0, "\r\n"},
        {"a 10 MB line", huge + " \r\n" + marker_body, 0, huge + "\r\nDW;CHAT;s\r\n-- sig --\r\n/ES\r\n"},
        {"a lone first byte", pad + "\r\nDW;CHAT\x82;s\r\nx\x82\r\n*SIG*\r\n/ES\x82\r\n/ES\r\n", 0,
         pad + "\r\nDW;CHAT\x82;s\r\nx\x82\r\n-- sig --\r\n/ES\x82\r\n/ES\r\n"},
        // no Shift-JIS text holds one: refused, where their trim would shorten the file
        {"NUL bytes", pad + bytes("\r\nDW;CH\0AT;s\r\na\0b\0\0\r\n*SIG*\r\n/ES\r\n"), 2,
         pad + bytes("\r\nDW;CH\0AT;s\r\na\0b\0\0\r\n*SIG*\r\n/ES\r\n")},
        {"only NUL bytes", std::string(100000, '\0'), 2, std::string(100000, '\0')},
        {"a Ctrl-Z, then zeros", pad + "\r\n\x1A" + std::string(300, '\0'), 0, pad + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(msg_path, c.in);
        auto r = run();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(read_file(msg_path) == c.out) << "the message file differs";
        EXPECT_FALSE(fs::exists(work_path));
    }
    write_file(dir.file("TELKA.CFG"), "");
    write_file(msg_path, original);
    auto r = run();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "telka: TELKA.CFG: no profile HOB (it holds none); the profile is the message file's name without its "
                     "extension\n");
    expect_untouched();
}

TEST_F(MessageFolder, LongPathAndNonAsciiProfile) {
    std::string long_name(5000, 'a');
    write_file(dir.file("TELKA.CFG"), std::string(5000, 'A') + "\r\nEND\r\n\x93\xFA\x96\x7B\r\nDEF_SIGN\r\n*SIG*\r\n"
                                      "SIGN_01\r\n\x8F\x90\x96\xBC\r\nSIGN_END\r\nEND\r\n");
    auto r = run_telka(dir.path().string(), {long_name + ".txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;

    std::string sjis_name = "\x93\xFA\x96\x7B.txt";
    write_file(dir.file(sjis_name), original);
    r = run_telka(dir.path().string(), {sjis_name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir.file(sjis_name)).find("\r\n\x8F\x90\x96\xBC\r\n/ES"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("\x93\xFA\x96\x7B.TMP")));
}

}  // namespace
}  // namespace telka
