// Kills telka with SIGKILL at many moments of a large rewrite, each chosen as a call the run
// makes: the message file must hold exactly its old or exactly its new text after every kill,
// and the next run must succeed.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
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

const std::vector<std::string> kArgs = {"--seed", "1", "HOB.TXT"};

// The moments of a run to end it at: before the Nth call of an operation, spread over every
// call of the operations that mark its progress (the reads of the message file, the writes of
// the work file, the steps of the replacement), as a run with the fault library counted them.
// A moment is thus chosen by the run's own progress, never by the clock. Only calls that every
// run makes alike count: the syncs behind the writes are left out (how many a run makes
// depends on how busy the machine is), the final syncs of the work file and of its folder,
// made on the program's own thread, are in.
std::vector<std::string> moments(const testing::TempDir& dir, const std::string& msg, const std::string& old_text,
                                 std::size_t wanted) {
    write_file(msg, old_text);
    const std::string counts_path = dir.file("counts");
    auto r = testing::run_telka(dir.path().string(), kArgs, testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path}));
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, long> counts = testing::read_counts(counts_path);
    fs::remove(counts_path);
    std::vector<std::string> all;
    for (const char* op :
         {"open", "flock", "read", "write", "sync_file_range", "main_fsync", "fchmod", "rename", "close", "unlink"})
        for (long n = 1; n <= counts[op]; ++n) all.push_back(std::string(op) + ":" + std::to_string(n));
    EXPECT_GE(all.size(), wanted) << "the fault library is not in the run";
    std::vector<std::string> chosen;
    for (std::size_t k = 0; k < wanted && !all.empty(); ++k) chosen.push_back(all[k * all.size() / wanted]);
    return chosen;
}

// The run stopped at `moment`, given `sig`, then let go; false when it ended before the moment.
bool end_at(const testing::TempDir& dir, const std::string& moment, int sig, testing::RunResult& result) {
    testing::Started run =
        testing::start_telka(dir.path().string(), kArgs, testing::with_faults({"TELKA_FAULT_STOP=" + moment}));
    bool stopped = testing::wait_stopped(run);
    if (stopped) {
        ::kill(run.pid, sig);
        ::kill(run.pid, SIGCONT);
    }
    result = testing::finish_telka(run);
    return stopped;
}

TEST(CrashConsistency, KilledAtEveryStageOldOrNew) {
    testing::TempDir dir;
    const std::string cfg = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- one --\r\nSIGN_END\r\nSIGN_02\r\n-- two --\r\nsecond\r\n"
                            "SIGN_END\r\nBOARD_01\r\n01CHAT\r\n-- chat --\r\nEND\r\nBOARD_END\r\nEND\r\n";
    write_file(dir.file("TELKA.CFG"), cfg);
    const std::string old_text = large_message(32 * 1024 * 1024);
    const std::string msg = dir.file("HOB.TXT");
    const std::string work = dir.file("HOB.TMP");

    write_file(msg, old_text);
    testing::RunResult first = testing::run_telka(dir.path().string(), kArgs);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string new_text = read_file(msg);
    ASSERT_NE(new_text, old_text);

    int killed = 0, found_old = 0, found_new = 0, stale_work_files = 0;
    const std::vector<std::string> at = moments(dir, msg, old_text, 60);
    for (const std::string& moment : at) {
        write_file(msg, old_text);
        testing::RunResult r;
        ASSERT_TRUE(end_at(dir, moment, SIGKILL, r)) << moment << " was never reached";
        ASSERT_EQ(r.status, 128 + SIGKILL) << moment;
        ++killed;

        std::string now = read_file(msg);
        bool is_old = now == old_text, is_new = now == new_text;
        ASSERT_TRUE(is_old || is_new) << "killed before " << moment << " left " << now.size() << " bytes";
        (is_old ? found_old : found_new)++;
        if (fs::exists(work)) {
            // a killed run's leftover is never taken for telka's own: the next run leaves it and
            // says so, and runs once the user has removed it
            ++stale_work_files;
            testing::RunResult refused = testing::run_telka(dir.path().string(), kArgs);
            ASSERT_EQ(refused.status, 1) << refused.err;
            ASSERT_NE(refused.err.find("HOB.TMP exists: a run that did not finish left it"), std::string::npos)
                << refused.err;
            ASSERT_TRUE(read_file(msg) == now);
            ASSERT_TRUE(fs::exists(work));
            fs::remove(work);
        }

        testing::RunResult next = testing::run_telka(dir.path().string(), kArgs);
        ASSERT_EQ(next.status, 0) << next.err;
        ASSERT_TRUE(read_file(msg) == new_text) << "the run after the kill before " << moment << " did not give the new text";
        ASSERT_FALSE(fs::exists(work));
    }
    std::printf("crash consistency: %d runs on %zu bytes killed, each before a call from %s to %s; old text %d, "
                "new text %d, lost 0; stale work files left alone and refused %d\n",
                killed, old_text.size(), at.front().c_str(), at.back().c_str(), found_old, found_new, stale_work_files);
    EXPECT_EQ(killed, 60);
    EXPECT_GT(found_old, 0);
    EXPECT_GT(found_new, 0);
    EXPECT_GT(stale_work_files, 0);
}

// An interrupt or a termination request is not a crash: the work file goes with the run.
TEST(CrashConsistency, SignalledRunsLeaveNoWorkFile) {
    testing::TempDir dir;
    write_file(dir.file("TELKA.CFG"), "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- one --\r\nSIGN_END\r\nEND\r\n");
    const std::string old_text = large_message(8 * 1024 * 1024);
    const std::string msg = dir.file("HOB.TXT");
    write_file(msg, old_text);
    ASSERT_EQ(testing::run_telka(dir.path().string(), kArgs).status, 0);
    const std::string new_text = read_file(msg);
    int i = 0;
    for (const std::string& moment : moments(dir, msg, old_text, 20)) {
        const int sig = i++ % 2 ? SIGTERM : SIGINT;
        write_file(msg, old_text);
        testing::RunResult r;
        ASSERT_TRUE(end_at(dir, moment, sig, r)) << moment << " was never reached";
        EXPECT_EQ(r.status, 128 + sig) << moment << r.err;
        std::string now = read_file(msg);
        ASSERT_TRUE(now == old_text || now == new_text) << "signal before " << moment;
        ASSERT_FALSE(fs::exists(dir.file("HOB.TMP"))) << "signal before " << moment << " left the work file";
    }
}

// --spread=keep: a kill at any moment leaves the decks file as it was or as the run made it,
// never a broken one; a killed run's work file of it is left alone and refused, as the message
// file's is, and a terminated run removes both work files.
TEST(CrashConsistency, KilledWhileTheDecksAreKeptOldOrNew) {
    testing::TempDir dir;
    std::string cfg = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nBOARD_01\r\n";
    for (int e = 1; e <= 5; ++e) cfg += numbered("0", e) + "CHAT\r\n-- chat " + std::to_string(e) + " --\r\nEND\r\n";
    write_file(dir.file("TELKA.CFG"), cfg + "BOARD_END\r\nEND\r\n");
    const std::string msg = dir.file("HOB.TXT"), decks = dir.file("TELKA.DEK"), decks_work = dir.file("TELKA.DE$");
    const std::string old_text = std::string(300, '-') + "\r\n" + large_message(200);
    const std::vector<std::string> args = {"--seed", "1", "--spread=keep", "HOB.TXT"};
    write_file(msg, old_text);
    ASSERT_EQ(testing::run_telka(dir.path().string(), args).status, 0);
    const std::string old_decks = read_file(decks);
    ASSERT_FALSE(old_decks.empty());
    auto reset = [&] {
        write_file(msg, old_text);
        write_file(decks, old_decks);
    };
    reset();
    testing::RunResult whole = testing::run_telka(dir.path().string(), args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string new_text = read_file(msg), new_decks = read_file(decks);
    ASSERT_NE(new_decks, old_decks);

    reset();
    const std::string counts_path = dir.file("counts");
    ASSERT_EQ(testing::run_telka(dir.path().string(), args, testing::with_faults({"TELKA_FAULT_COUNT=" + counts_path})).status, 0);
    std::map<std::string, long> counts = testing::read_counts(counts_path);
    fs::remove(counts_path);
    std::vector<std::string> at;
    for (const char* op : {"open", "flock", "write", "main_fsync", "rename", "close", "unlink", "fchmod"})
        for (long n = 1; n <= counts[op]; ++n) at.push_back(std::string(op) + ":" + std::to_string(n));
    ASSERT_GE(at.size(), 20u);

    int old_found = 0, new_found = 0, leftovers = 0;
    for (const int sig : {SIGKILL, SIGTERM})
    for (const std::string& moment : at) {
        reset();
        testing::Started run = testing::start_telka(dir.path().string(), args,
                                                    testing::with_faults({"TELKA_FAULT_STOP=" + moment}));
        ASSERT_TRUE(testing::wait_stopped(run)) << moment << " was never reached";
        ::kill(run.pid, sig);
        ::kill(run.pid, SIGCONT);
        ASSERT_EQ(testing::finish_telka(run).status, 128 + sig) << moment;
        // a termination request is no crash: both work files go with the run
        if (sig == SIGTERM) {
            ASSERT_FALSE(fs::exists(decks_work)) << "SIGTERM before " << moment;
            ASSERT_FALSE(fs::exists(dir.file("HOB.TMP"))) << "SIGTERM before " << moment;
        }
        const std::string text = read_file(msg), kept = read_file(decks);
        ASSERT_TRUE(text == old_text || text == new_text) << "killed before " << moment;
        ASSERT_TRUE(kept == old_decks || kept == new_decks) << "killed before " << moment << " left " << kept;
        // the decks never run ahead of the message file they were dealt to
        ASSERT_FALSE(kept == new_decks && text == old_text) << moment;
        (kept == old_decks ? old_found : new_found)++;
        if (fs::exists(decks_work)) {
            ++leftovers;
            testing::RunResult refused = testing::run_telka(dir.path().string(), args);
            ASSERT_EQ(refused.status, 1) << moment << refused.err;
            ASSERT_NE(refused.err.find("TELKA.DE$ exists: a run that did not finish left it"), std::string::npos)
                << refused.err;
            ASSERT_TRUE(read_file(decks) == kept);
            fs::remove(decks_work);
        }
        fs::remove(dir.file("HOB.TMP"));
        ASSERT_EQ(testing::run_telka(dir.path().string(), args).status, 0) << "the run after the kill before " << moment;
    }
    std::printf("decks file: %zu runs killed and as many terminated, each before a call; old decks %d, new decks "
                "%d, broken 0; leftover work files refused %d\n",
                at.size(), old_found, new_found, leftovers);
    EXPECT_GT(old_found, 0);
    EXPECT_GT(new_found, 0);
    EXPECT_GT(leftovers, 0);
}

// Several files whose syncs are in flight together: a kill at any moment of the run leaves each
// file old or new and a work file only of a file left old, each refused by the next run as
// a leftover; a termination request removes every one of them.
TEST(CrashConsistency, SeveralFilesInFlightOldOrNew) {
    testing::TempDir dir;
    const int kFiles = 5;
    std::string cfg;
    std::vector<std::string> args = {"-q", "--seed", "1"}, olds, news;
    for (int i = 1; i <= kFiles; ++i) {
        const std::string name = numbered("M", i);
        cfg += name + "\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- " + name + " --\r\nSIGN_END\r\nEND\r\n";
        args.push_back(name + ".TXT");
        olds.push_back(large_message(static_cast<std::size_t>(i) * 16 * 1024));
        write_file(dir.file(name + ".TXT"), olds.back());
    }
    write_file(dir.file("TELKA.CFG"), cfg);
    ASSERT_EQ(testing::run_telka(dir.path().string(), args).status, 0);
    for (int i = 1; i <= kFiles; ++i) news.push_back(read_file(dir.file(numbered("M", i) + ".TXT")));
    auto file = [&](int i, const char* ext) { return dir.file(numbered("M", i) + ext); };
    int killed = 0, most_left = 0;
    for (const char* op : {"fsync", "rename", "unlink", "close"})
        for (int n = 1; n <= kFiles; ++n) {
            const std::string moment = std::string(op) + ":" + std::to_string(n);
            for (int sig : {SIGKILL, SIGTERM}) {
                for (int i = 1; i <= kFiles; ++i) write_file(file(i, ".TXT"), olds[static_cast<std::size_t>(i - 1)]);
                testing::Started run = testing::start_telka(dir.path().string(), args,
                                                            testing::with_faults({"TELKA_FAULT_STOP=" + moment}));
                if (!testing::wait_stopped(run)) {
                    testing::finish_telka(run);
                    continue;
                }
                ::kill(run.pid, sig);
                ::kill(run.pid, SIGCONT);
                testing::finish_telka(run);
                ++killed;
                std::vector<int> left;
                for (int i = 1; i <= kFiles; ++i) {
                    const std::string now = read_file(file(i, ".TXT"));
                    const bool is_old = now == olds[static_cast<std::size_t>(i - 1)];
                    ASSERT_TRUE(is_old || now == news[static_cast<std::size_t>(i - 1)]) << "M" << i << " at " << moment;
                    if (fs::exists(file(i, ".TMP"))) {
                        EXPECT_TRUE(is_old) << "M" << i << " is new and its work file is left, at " << moment;
                        left.push_back(i);
                    }
                }
                if (sig == SIGTERM) {
                    EXPECT_TRUE(left.empty()) << "a termination request at " << moment << " left work files";
                    continue;
                }
                most_left = std::max(most_left, static_cast<int>(left.size()));
                // the next run refuses each leftover's file alone, as a leftover of a run
                auto again = testing::run_telka(dir.path().string(), args);
                EXPECT_EQ(again.status, left.empty() ? 0 : 1) << again.err;
                for (int i = 1; i <= kFiles; ++i) {
                    const bool refused = std::find(left.begin(), left.end(), i) != left.end();
                    EXPECT_EQ(again.err.find(numbered("M", i) + ".TMP exists: a run that did not finish left it") !=
                                  std::string::npos,
                              refused)
                        << moment << again.err;
                    if (!refused) {
                        EXPECT_EQ(read_file(file(i, ".TXT")), news[static_cast<std::size_t>(i - 1)]) << moment;
                    }
                    fs::remove(file(i, ".TMP"));
                }
            }
        }
    std::printf("several files: killed %d times, at most %d work files left by one kill\n", killed, most_left);
    EXPECT_GT(killed, 10);
    EXPECT_LE(most_left, kFiles);
}

}  // namespace
}  // namespace telka
