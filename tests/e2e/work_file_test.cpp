// The work file stays the run's own to the end: runs stopped at chosen calls (SIGSTOP from the
// preloaded fault library) while its name, its folder or the message file is changed under
// them. Each ends with the new text in place and status 0, or the old text, status 1, and
// nothing renamed or removed that the run did not create.
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/message_folder.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::MessageFolder;
using testing::read_file;
using testing::run_telka;
using testing::write_file;

// Builds the same two entries as testing::with_faults. They go into the child's environment only,
// so the test process itself never loads the fault library.
std::vector<std::string> with_faults(std::vector<std::string> env) {
    env.push_back(std::string("LD_PRELOAD=") + TELKA_FAULT_LIB);
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return env;
}

// The first text is expected when nothing has the work file's name any more, the second when
// another file has it.
const char kReplaced[] = "the work file HOB.TMP was removed or replaced while telka ran";
const char kLeftThere[] = "the file named HOB.TMP is not the work file telka wrote (another was put there, or the file "
                          "system gives its files new numbers); telka leaves it there: look at it, and remove it";

// Runs telka up to a chosen call, lets the test change the folder, then lets the run go on. The
// order is start, wait_stopped, the change, resume: a SIGCONT sent before the stop has no effect,
// and the run would then stay stopped while finish_telka waited for it.
struct OwnToTheEnd : MessageFolder {
    std::string new_text;

    void SetUp() override {
        MessageFolder::SetUp();
        // The text a successful run must leave; start passes seed 1, and the expected text has to
        // match that seed.
        new_text = rewritten(original);
    }
    // stop_at is an operation and the number of its call, so "fsync:1" stops at the first fsync.
    // file is resolved against cwd, which is the test folder when empty.
    testing::Started start(const std::string& stop_at, const std::string& file = "HOB.TXT",
                           const std::string& cwd = {}) {
        return testing::start_telka(cwd.empty() ? dir.path().string() : cwd, {"--seed", "1", file},
                                    with_faults({"TELKA_FAULT_STOP=" + stop_at}));
    }
    static testing::RunResult resume(testing::Started& run) {
        ::kill(run.pid, SIGCONT);
        return testing::finish_telka(run);
    }
};

// The scan is done and the work file about to be synced: "fsync:1".
TEST_F(OwnToTheEnd, AWorkFileReplacedOrRemovedMeanwhileIsNeitherInstalledNorRemoved) {
    // A null put_there means that the name is left free.
    struct Case { const char* what; const char* put_there; };
    const Case cases[] = {{"another file written there", "34 bytes of something else\r\n\r\n"}, {"removed", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(msg_path, original);
        testing::Started run = start("fsync:1");
        ASSERT_TRUE(testing::wait_stopped(run));
        // The stopped run still has the file open, and an unlinked file lives on behind its
        // descriptor. The fsync can therefore succeed, and only a look at the name shows that the
        // file is gone.
        fs::remove(work_path);
        if (c.put_there) write_file(work_path, c.put_there);
        auto r = resume(run);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("telka: HOB.TXT: ") + (c.put_there ? kLeftThere : kReplaced) +
                             "; it is left unchanged\n"),
                  std::string::npos)
            << r.err;
        // The missing name must be explained by telka's own message, not by the bare system error.
        EXPECT_EQ(r.err.find("No such file or directory"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(msg_path), original);
        if (c.put_there) EXPECT_EQ(read_file(work_path), c.put_there) << "another file was removed";
        else EXPECT_FALSE(fs::exists(work_path));
        // An entry left under this name would make the next case's run refuse at its start.
        fs::remove(work_path);
    }
}

// Paused after its last look at the work file's name, just before renameat ("rename:1"):
// another user moves HOB.TMP away and puts a file of its own there, which the rename installs.
// The run says what HOB.TXT holds now and where the new text may be, with status 1.
TEST_F(OwnToTheEnd, AFilePutAtTheWorkFilesNameJustBeforeTheRenameIsSaid) {
    struct Case { const char* what; mode_t folder; bool users_file; };
    const Case cases[] = {{"the run's own folder", 0755, false}, {"a sticky folder, root on a user's file", 01777, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.users_file && ::geteuid() != 0) continue;
        write_file(msg_path, original);
        fs::remove(dir.file("moved"));
        ::chmod(dir.path().c_str(), c.folder);
        if (c.users_file) {
            ASSERT_EQ(::chown(msg_path.c_str(), testing::kNobody, testing::kNobody), 0);
        }
        testing::Started run = start("rename:1");
        ASSERT_TRUE(testing::wait_stopped(run));
        fs::rename(work_path, dir.file("moved"));
        write_file(work_path, "the user's 14\n");
        auto r = resume(run);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string owner = ::geteuid() == 0 ? "root" : "";
        EXPECT_NE(r.err.find("telka: HOB.TXT: another file was put at HOB.TMP just before the rename, and was renamed "
                             "in its place: HOB.TXT now holds that file (14 bytes, owned by " + owner),
                  std::string::npos) << r.err;
        EXPECT_NE(r.err.find("telka's new text may be elsewhere in the folder, under another name: look at the folder\n"),
                  std::string::npos) << r.err;
        EXPECT_EQ(read_file(msg_path), "the user's 14\n");
        EXPECT_TRUE(read_file(dir.file("moved")) == new_text);
        EXPECT_FALSE(fs::exists(work_path));
    }
    ::chmod(dir.path().c_str(), 0755);
}

// Two runs in one folder use the same work file name, as HOB.TXT and HOB.OLD both lead to HOB.TMP.
// The first must not take the second's partial file for its own and install it.
TEST_F(OwnToTheEnd, ASecondRunsIncompleteFileIsNeverInstalled) {
    write_file(dir.file("HOB.OLD"), original + original);  // of the same profile
    testing::Started first = start("fsync:1");
    ASSERT_TRUE(testing::wait_stopped(first));
    fs::remove(work_path);
    // a second run takes the free name and is killed with its work file half done
    testing::Started second = start("fsync:1", "HOB.OLD");
    ASSERT_TRUE(testing::wait_stopped(second));
    ASSERT_TRUE(fs::exists(work_path));
    // Kept so that the leftover can be compared after the first run has ended.
    const std::string its_file = read_file(work_path);
    ::kill(second.pid, SIGKILL);
    // Reaps the killed run and closes its pipes, so it is certainly gone before the first one goes
    // on.
    testing::finish_telka(second);
    auto r = resume(first);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kLeftThere), std::string::npos) << r.err;
    EXPECT_EQ(read_file(msg_path), original);
    EXPECT_EQ(read_file(dir.file("HOB.OLD")), original + original);
    EXPECT_TRUE(read_file(work_path) == its_file) << "the killed run's leftover is left where it was";
}

// Between the exclusive create and the lock ("flock:1"), another run meets the fresh file.
TEST_F(OwnToTheEnd, AFreshWorkFileIsNeverTakenForALeftover) {
    // In both rounds the second run must refuse and leave the name alone. The first run is then
    // interrupted: it removes HOB.TMP when the name is still its own, and leaves it when another
    // file has taken it.
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "the name then given to another file" : "the name still the first run's");
        write_file(msg_path, original);
        testing::Started first = start("flock:1");
        ASSERT_TRUE(testing::wait_stopped(first));
        // Runs to its end while the first is still stopped, so it meets a work file that is
        // created but not yet locked.
        auto second = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("telka: HOB.TMP exists"), std::string::npos) << second.err;
        ASSERT_TRUE(fs::exists(work_path)) << "the second run removed the first one's work file";
        if (replaced) {
            write_file(dir.file("other"), "a live run's work file");
            // The rename swaps the entry in one step: the name now leads to another file, while
            // the first run still holds its own open.
            fs::rename(dir.file("other"), work_path);
        }
        // an interrupt removes the first run's own file only
        ::kill(first.pid, SIGTERM);
        // A signal sent to a stopped process stays pending until SIGCONT, so the SIGTERM takes
        // effect right where the run was stopped.
        auto r = resume(first);
        EXPECT_EQ(r.status, 128 + SIGTERM);
        EXPECT_EQ(read_file(msg_path), original);
        if (replaced) EXPECT_EQ(read_file(work_path), "a live run's work file");
        else EXPECT_FALSE(fs::exists(work_path));
        fs::remove(work_path);
    }
}

// Each run must go on working in the folder it began in, even when the path D leads elsewhere by
// then. Looking up D/HOB.TMP again would bring the first run to the second one's work file.
TEST_F(OwnToTheEnd, AFolderRenamedMeanwhileKeepsEachRunInItsOwn) {
    const fs::path folder = dir.path() / "D";
    fs::create_directory(folder);
    write_file((folder / "TELKA.CFG").string(), testing::kConfig);
    write_file((folder / "HOB.TXT").string(), original);
    // The file is named through D from the parent folder, so the rename changes what the run's own
    // path means.
    testing::Started first = start("fsync:1", "D/HOB.TXT", dir.path().string());
    ASSERT_TRUE(testing::wait_stopped(first));
    // the folder moves away and a new one takes its name, where a second run is at work
    fs::rename(folder, dir.path() / "D.old");
    fs::create_directory(folder);
    write_file((folder / "TELKA.CFG").string(), testing::kConfig);
    write_file((folder / "HOB.TXT").string(), original);
    testing::Started second = start("fsync:1", "D/HOB.TXT", dir.path().string());
    ASSERT_TRUE(testing::wait_stopped(second));
    ASSERT_TRUE(fs::exists(folder / "HOB.TMP"));

    // The first run goes on while the second is still stopped, so a change seen in the new D can
    // only be the first one's doing.
    auto r = resume(first);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file((dir.path() / "D.old" / "HOB.TXT").string()) == new_text);
    EXPECT_FALSE(fs::exists(dir.path() / "D.old" / "HOB.TMP"));
    EXPECT_TRUE(fs::exists(folder / "HOB.TMP")) << "the first run's calls went to the new folder";
    EXPECT_EQ(read_file((folder / "HOB.TXT").string()), original);

    auto s = resume(second);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(read_file((folder / "HOB.TXT").string()) == new_text);
    EXPECT_FALSE(fs::exists(folder / "HOB.TMP"));
}

// Keeps the size and the modification time as they were, so a check of those two alone would miss
// the edit and the new text would overwrite it.
TEST_F(OwnToTheEnd, ASameSizeEditWithItsTimeSetBackIsNotLost) {
    struct stat before{};
    ASSERT_EQ(::stat(msg_path.c_str(), &before), 0);
    testing::Started run = start("fsync:1");
    ASSERT_TRUE(testing::wait_stopped(run));
    {
        int fd = ::open(msg_path.c_str(), O_WRONLY);
        // Writes two bytes over the first two, without truncating, so the length stays the same.
        ASSERT_EQ(::pwrite(fd, "DR", 2, 0), 2);
        ::close(fd);
        // Access time first, then modification time, as utimensat expects. The nanoseconds are
        // restored too; the change time cannot be set this way and moves on.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, msg_path.c_str(), times, 0), 0);
    }
    // Read before the run goes on, so that the comparison below shows that the edit survived.
    const std::string edited = read_file(msg_path);
    auto r = resume(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the file changed while telka ran; run telka again"), std::string::npos) << r.err;
    EXPECT_TRUE(read_file(msg_path) == edited);
    EXPECT_FALSE(fs::exists(work_path));
}

// On a file system whose time stamps are whole seconds (ext4 with 128-byte inodes), a same-size
// edit within the second keeps size and times: only the bytes read again tell.
TEST_F(OwnToTheEnd, ASameSizeEditWithinTheSecondIsNotLostOnWholeSecondTimes) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const std::string image = dir.file("image"), mnt = dir.file("mnt");
    fs::create_directory(mnt);
    { std::ofstream(image).close(); }
    // 16 << 20 is 16 MiB, all of it a hole until mkfs writes to it.
    fs::resize_file(image, 16 << 20);
    // 128-byte inodes have no room for the extra fields in which ext4 keeps the sub-second part.
    // -F lets mkfs work on a plain file instead of a device.
    const std::string make = "mkfs.ext4 -q -F -I 128 " + image + " >/dev/null 2>&1 && mount -o loop " + image + " " + mnt;
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ext4 with 128-byte inodes on a loop device here";
    // A failed ASSERT returns from the test early; the destructor unmounts on that path too,
    // before the fixture is torn down.
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount " + at).c_str()); }
    } unmount{mnt};
    write_file(mnt + "/TELKA.CFG", testing::kConfig);
    int within = 0;
    // An edit may fall into the next second by chance, so this tries until three edits have kept
    // their second, or twenty attempts are used up.
    for (int attempt = 0; attempt < 20 && within < 3; ++attempt) {
        write_file(mnt + "/HOB.TXT", original);
        struct stat before{}, after{};
        ASSERT_EQ(::stat((mnt + "/HOB.TXT").c_str(), &before), 0);
        ASSERT_EQ(before.st_mtim.tv_nsec, 0) << "the time stamps here have a sub-second part";
        testing::Started run = start("fsync:1", "HOB.TXT", mnt);
        ASSERT_TRUE(testing::wait_stopped(run));
        {
            int fd = ::open((mnt + "/HOB.TXT").c_str(), O_WRONLY);
            ASSERT_EQ(::pwrite(fd, "DR", 2, 0), 2);
            ::close(fd);
        }
        ASSERT_EQ(::stat((mnt + "/HOB.TXT").c_str(), &after), 0);
        // within the same second the status alone cannot tell; across one it can: refused both ways
        within += before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_ctim.tv_sec == after.st_ctim.tv_sec;
        const std::string edited = read_file(mnt + "/HOB.TXT");
        auto r = resume(run);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the file changed while telka ran; run telka again"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(mnt + "/HOB.TXT") == edited);
        EXPECT_FALSE(fs::exists(mnt + "/HOB.TMP"));
    }
    EXPECT_GT(within, 0) << "no edit fell within the second of the file's own time stamps";
}

TEST_F(OwnToTheEnd, ImmutableAndAppendOnlyFilesAreRefusedBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting the immutable or append-only flag needs root";
    struct Case { const char* what; int flag; };
    for (const Case& c : {Case{"immutable", FS_IMMUTABLE_FL}, Case{"append-only", FS_APPEND_FL}}) {
        SCOPED_TRACE(c.what);
        // Reads the flags, changes only the one under test and writes them back, so the file's
        // other flags stay. Opening read-only is enough for this, and an immutable file cannot be
        // opened for writing.
        auto set_flag = [&](bool on) {
            int fd = ::open(msg_path.c_str(), O_RDONLY);
            int flags = 0;
            bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = on ? flags | c.flag : flags & ~c.flag;
            ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            if (fd >= 0) ::close(fd);
            return ok;
        };
        if (!set_flag(true)) GTEST_SKIP() << "this file system has no " << c.what << " flag: " << std::strerror(errno);
        const std::string counts = dir.file("counts");
        auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"},
                           with_faults({"TELKA_FAULT_COUNT=" + counts}));
        // Cleared before the checks: while either flag is set the file can be neither rewritten
        // nor removed, which would hinder the next case and the cleanup.
        set_flag(false);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("telka: HOB.TXT: the file is immutable or append-only (chattr +i or +a); telka cannot "
                             "replace it; it is left unchanged\n"),
                  std::string::npos) << r.err;
        // The count file has a line even for an operation that was never called. The newline in
        // front keeps the match from starting inside a longer name.
        EXPECT_NE(read_file(counts).find("\nfsync 0\n"), std::string::npos) << "the work file was written first";
        expect_untouched();
        fs::remove(counts);
    }
}

// Status calls that fail from the Nth on, and go on failing: a run ends with the new text, or
// with the old one and its own work file removed, or left where it is with a word saying so.
TEST_F(OwnToTheEnd, StatusCallsThatKeepFailingLeaveNoSilentWorkFile) {
    // A first run without failures counts the status calls; those counts set how many failing runs
    // follow.
    const std::string counts_path = dir.file("counts");
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, long> counts;
    {
        std::ifstream in(counts_path);
        std::string op;
        long n;
        while (in >> op >> n) counts[op] = n;
    }
    fs::remove(counts_path);
    int runs = 0, left = 0;
    for (const char* op : {"fstat", "lstat"}) {
        ASSERT_GT(counts[op], 0) << op;
        // With a count of 3 this makes three runs, failing from call 1, 2 and 3 on, so each status
        // call of the normal run is once the first to fail.
        for (long n = 1; n <= counts[op]; ++n) {
            SCOPED_TRACE(std::string(op) + ":" + std::to_string(n) + "+");
            write_file(msg_path, original);
            auto f = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"},
                               with_faults({"TELKA_FAULT_FAIL=" + std::string(op) + ":" + std::to_string(n) + "+"}));
            ++runs;
            const std::string now = read_file(msg_path);
            // Either ending is accepted, but the text must agree with the status: new with 0, old
            // with anything else.
            if (f.status == 0) {
                EXPECT_TRUE(now == new_text) << f.err;
            } else {
                EXPECT_TRUE(now == original) << f.err;
                // A status call that failed is no sign of an edit, so the run must not blame one.
                EXPECT_EQ(f.err.find("changed while telka ran"), std::string::npos) << "nothing changed\n" << f.err;
            }
            if (fs::exists(fs::symlink_status(work_path))) {
                ++left;
                // The part of work_path after its last slash is the bare name, which is how the
                // message starts.
                EXPECT_NE(f.err.find("telka: " + work_path.substr(work_path.rfind('/') + 1) +
                                     ": the work file is left in place, as telka could not check that it was its own"),
                          std::string::npos) << f.err;
                // A leftover here would make the next run stop at the taken name, before it
                // reached the failing call.
                fs::remove(work_path);
            }
        }
    }
    std::printf("persistent status failures: %d runs, %d left their work file and said where\n", runs, left);
    // At least one run must have left its file; otherwise the check of the message above never
    // ran.
    EXPECT_GT(left, 0);
}

// A run over a file already signed writes the very bytes it read: the file keeps its number and
// its times, nothing is synced or renamed, no work file is left, and -v says so. One more marker,
// and the file is replaced as ever. Large enough to be read ahead and written behind; a work file
// of 4 MB or more would have spent syncs behind its writes before its end told.
TEST_F(MessageFolder, ARewriteThatChangesNothingLeavesTheFileAsItWas) {
    original = testing::message(60000);
    write_file(msg_path, original);
    ASSERT_EQ(run().status, 0);
    const std::string signed_text = read_file(msg_path);
    ASSERT_NE(signed_text, original);
    const timespec past[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, msg_path.c_str(), past, 0), 0);
    struct stat before{}, after{};
    ASSERT_EQ(::stat(msg_path.c_str(), &before), 0);

    const std::string counts_path = dir.file("counts");
    auto r = run_telka(dir.path().string(), {"-q", "-v", "--seed", "2", "HOB.TXT"},
                       testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "telka: HOB.TXT: 60000 messages followed, 0 markers replaced, 0 excluded messages passed over\n"
                     "telka: HOB.TXT: unchanged: the rewritten text is the text it holds, byte for byte, so the file is "
                     "left as it was\n");
    ASSERT_EQ(::stat(msg_path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(read_file(msg_path), signed_text);
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_path)));
    std::map<std::string, long> counts = testing::read_counts(counts_path);
    EXPECT_GT(counts["write"], 0) << "the fault library is not in the run";
    EXPECT_EQ(counts["rename"], 0);
    EXPECT_EQ(counts["fsync"], 0);
    EXPECT_EQ(counts["unlink"], 1);
    fs::remove(counts_path);

    write_file(msg_path, signed_text + "DW;CHAT;one more\r\n*SIG*\r\n/ES\r\n");
    ASSERT_EQ(::stat(msg_path.c_str(), &before), 0);
    r = run_telka(dir.path().string(), {"-q", "-v", "--seed", "2", "HOB.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("unchanged"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(msg_path), signed_text + "DW;CHAT;one more\r\n-- sig --\r\n/ES\r\n");
    ASSERT_EQ(::stat(msg_path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(OwnToTheEnd, ASocketIsNotARegularFile) {
    // bind creates the socket's entry itself and fails when the name is already taken.
    fs::remove(msg_path);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, because the copy below takes size() + 1 bytes, the last being the closing
    // null.
    ASSERT_LT(msg_path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, msg_path.c_str(), msg_path.size() + 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
    ::close(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("telka: HOB.TXT: not a regular file\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work_path));
}

}  // namespace
}  // namespace telka
