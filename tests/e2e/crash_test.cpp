// Kills telka with SIGKILL at many moments of a large rewrite: the message file must hold
// exactly its old or exactly its new text after every kill, and the next run must succeed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/run_binary.h"
#include "test_util.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::string large_message(std::size_t bytes) {
    std::string m;
    m.reserve(bytes + 200);
    for (std::size_t i = 0; m.size() < bytes; ++i) {
        m += "DW;CHAT;\x8C\x8F\x96\xBC " + std::to_string(i) + "  \r\n";  // 件名
        m += "\x96\x7B\x95\xB6\x82\xC5\x82\xB7\x81\x42 body text\t\r\n";  // 本文です。
        m += "*SIG*\r\n/ES\r\nDM;someone\r\nmail\r\n*SIG*\r\n/es\r\n";
    }
    return m;
}

pid_t start(const std::string& cwd) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execl(TELKA_BINARY, TELKA_BINARY, "--seed", "1", "HOB.TXT", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The mean time of three whole runs on the old text.
double mean_run_seconds(const testing::TempDir& dir, const std::string& msg, const std::string& old_text) {
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        write_file(msg, old_text);
        auto t0 = std::chrono::steady_clock::now();
        testing::run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / 3;
}

TEST(CrashConsistency, KilledAtRandomMomentsOldOrNew) {
    testing::TempDir dir;
    const std::string cfg = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- one --\r\nSIGN_END\r\nSIGN_02\r\n-- two --\r\nsecond\r\n"
                            "SIGN_END\r\nBOARD_01\r\n01CHAT\r\n-- chat --\r\nEND\r\nBOARD_END\r\nEND\r\n";
    write_file(dir.file("TELKA.CFG"), cfg);
    const std::string old_text = large_message(32 * 1024 * 1024);
    const std::string msg = dir.file("HOB.TXT");
    const std::string work = dir.file("HOB.TMP");

    write_file(msg, old_text);
    testing::RunResult first = testing::run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string new_text = read_file(msg);
    ASSERT_NE(new_text, old_text);

    // The kills are spread over the length of a run, which is estimated afresh: a run that ends
    // before its kill shortens the estimate.
    double run_seconds = mean_run_seconds(dir, msg, old_text);
    const int kKills = 60;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    int attempts = 0, killed = 0, finished = 0, found_old = 0, found_new = 0, stale_work_files = 0;
    for (; killed < kKills && attempts < 3 * kKills; ++attempts) {
        write_file(msg, old_text);
        pid_t pid = start(dir.path().string());
        double delay = run_seconds * (killed + jitter(rng)) / kKills;
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++killed;
        } else {
            ++finished;
            run_seconds *= 0.9;
        }

        std::string now = read_file(msg);
        bool is_old = now == old_text, is_new = now == new_text;
        ASSERT_TRUE(is_old || is_new) << "kill " << attempts << " after " << delay << " s left " << now.size() << " bytes";
        (is_old ? found_old : found_new)++;
        stale_work_files += fs::exists(work);

        testing::RunResult next = testing::run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
        ASSERT_EQ(next.status, 0) << next.err;
        ASSERT_TRUE(read_file(msg) == new_text) << "the run after kill " << attempts << " did not give the new text";
        ASSERT_FALSE(fs::exists(work));
    }
    std::printf("crash consistency: %d runs (about %.3f s each) on %zu bytes; %d killed, %d finished first; "
                "old text %d, new text %d, lost 0; stale work files replaced %d\n",
                attempts, run_seconds, old_text.size(), killed, finished, found_old, found_new, stale_work_files);
    EXPECT_GE(killed, 50);
    EXPECT_GT(found_old, 0);
    EXPECT_GT(stale_work_files, 0);
}

// An interrupt or a termination request is not a crash: the work file goes with the run.
TEST(CrashConsistency, SignalledRunsLeaveNoWorkFile) {
    testing::TempDir dir;
    write_file(dir.file("TELKA.CFG"), "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- one --\r\nSIGN_END\r\nEND\r\n");
    const std::string old_text = large_message(8 * 1024 * 1024);
    const std::string msg = dir.file("HOB.TXT");
    double run_seconds = mean_run_seconds(dir, msg, old_text);
    const std::string new_text = read_file(msg);
    int signalled = 0;
    for (int i = 0; i < 20; ++i) {
        write_file(msg, old_text);
        pid_t pid = start(dir.path().string());
        // within the first half of a run, so that a run that is faster than the mean is still caught
        std::this_thread::sleep_for(std::chrono::duration<double>(run_seconds * 0.5 * (i + 0.5) / 20));
        ::kill(pid, i % 2 ? SIGTERM : SIGINT);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++signalled;
        else run_seconds *= 0.9;
        std::string now = read_file(msg);
        ASSERT_TRUE(now == old_text || now == new_text) << "signal " << i;
        ASSERT_FALSE(fs::exists(dir.file("HOB.TMP"))) << "signal " << i << " left the work file";
    }
    EXPECT_GE(signalled, 15);
}

}  // namespace
}  // namespace telka
