// Several files rewritten in one run, each file's syncs going on while the next is written: the
// promises of one file hold for each. Runs on the system's own files, where syncs take threads.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "system/platform_wrapper.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::read_file;
using testing::write_file;

// The calls that the promises are about, watched on every thread: which work file each sync
// is of, the renames, the folder syncs and what they cover, and the lines telka writes, each
// checked when written against what was durable then.
class Watched final : public PlatformWrapper {
public:
    explicit Watched(Platform& base) : PlatformWrapper(base) {}

    Handle create_new(Handle folder, const std::string& name, Status& st) override {
        Handle h = PlatformWrapper::create_new(folder, name, st);
        std::lock_guard<std::mutex> held(mutex_);
        if (h != kNoHandle) {
            names_[h] = name;
            ++existing_;
            most_at_once = std::max(most_at_once, existing_);
        }
        return h;
    }
    bool sync(Handle h, Status& st) override {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::string name = names_.count(h) ? names_[h] : "";
        if (!name.empty() && name == hold_sync) {
            // held until the work file named `until` is written and handed over to its sync
            changed_.wait(lock, [&] { return synced_.count(until) > 0; });
        }
        lock.unlock();
        bool ok = PlatformWrapper::sync(h, st);
        if (!name.empty() && name == edit_after_sync) edit();
        lock.lock();
        if (!name.empty() && name == fail_sync) {
            st = {Status::io, "Input/output error"};
            ok = false;
        }
        if (ok) synced_.insert(name);
        else failed_.insert(name);
        changed_.notify_all();
        return ok;
    }
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override {
        std::lock_guard<std::mutex> held(mutex_);
        EXPECT_TRUE(synced_.count(from)) << from << " renamed before its sync was done";
        const bool ok = PlatformWrapper::rename_over(h, folder, from, to, st);
        if (ok) {
            renamed_.insert(to);
            --existing_;
            events.push_back("rename " + to);
        }
        changed_.notify_all();
        return ok;
    }
    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override {
        std::lock_guard<std::mutex> held(mutex_);
        --existing_;
        return PlatformWrapper::remove_open(h, folder, name, st);
    }
    bool sync_folder(Handle folder, Status& st) override {
        std::set<std::string> covered;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            covered = renamed_;
            events.push_back("sync_folder");
            if (hold_first_folder_sync && ++folder_syncs == 1)
                changed_.wait(lock, [&] { return renamed_.size() >= hold_first_folder_sync; });
        }
        const bool ok = PlatformWrapper::sync_folder(folder, st);
        std::lock_guard<std::mutex> held(mutex_);
        if (ok) durable_.insert(covered.begin(), covered.end());
        return ok;
    }
    bool write(Handle h, const char* data, std::size_t n, Status& st) override {
        if (h != standard(StdStream::err) && h != standard(StdStream::out)) return PlatformWrapper::write(h, data, n, st);
        std::lock_guard<std::mutex> held(mutex_);
        const std::string text(data, n);
        // a file said to be rewritten (its -v summary) is durable in its new place
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            const std::size_t name_end = line.find(".TXT: ");
            if (name_end != std::string::npos && line.find("markers replaced") != std::string::npos) {
                const std::size_t slash = line.rfind('/', name_end) + 1;
                const std::string file = line.substr(slash, name_end + 4 - slash);
                EXPECT_TRUE(durable_.count(file)) << file << " said to be rewritten before its rename was durable";
            }
        }
        err += text;
        return true;
    }
    std::string hold_sync, until, fail_sync;  // work file names
    std::string edit_after_sync;              // and another program's edit once it is synced
    std::function<void()> edit;
    std::size_t hold_first_folder_sync = 0;   // until this many renames are made
    std::size_t most_at_once = 0;             // work files there at once
    std::vector<std::string> events;
    std::string err;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Handle, std::string> names_;
    std::set<std::string> synced_, failed_, renamed_, durable_;
    std::size_t existing_ = 0;
    int folder_syncs = 0;
};

const std::string kProfile = "DEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n";

std::string message(int n) {
    std::string m;
    while (m.size() < 4096) m += "DW;CHAT;subject " + std::to_string(n) + "\r\ntext\r\n*SIG*\r\n/ES\r\n";
    return m;
}

struct InFlight : ::testing::Test {
    testing::TempDir dir;
    std::vector<std::string> paths;
    void SetUp() override {
        std::string cfg;
        for (int i = 1; i <= 5; ++i) {
            cfg += "M" + std::to_string(i) + "\r\n" + kProfile;
            paths.push_back(dir.file("M" + std::to_string(i) + ".TXT"));
            write_file(paths.back(), message(i));
        }
        write_file(dir.file("TELKA.CFG"), cfg);
    }
    int run(Watched& fs, std::size_t depth = kFilesInFlight) {
        std::vector<const char*> args = {"telka", "-q", "-v", "--seed", "1"};
        for (const std::string& p : paths) args.push_back(p.c_str());
        args.push_back(nullptr);
        Console console;
        RunContext run{fs, console};
        run.tuning.files_in_flight = depth;
        return run_guarded(static_cast<int>(args.size()) - 1, args.data(), run);
    }
    // the lines of -v's summaries, in order, by file
    std::vector<std::string> summaries(const std::string& err) {
        std::vector<std::string> files;
        for (std::size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = err.substr(at, end - at);
            if (line.find("markers replaced") != std::string::npos)
                files.push_back(line.substr(line.rfind('/', line.find(".TXT: ")) + 1, 6));
        }
        return files;
    }
};

#ifndef _WIN32

// The first folder sync is held until every file is renamed: the second covers the other four,
// and no file is said to be rewritten before a folder sync that began after its rename ended.
TEST_F(InFlight, OneFolderSyncForTheRenamesSinceTheLastAndEachSaidOnlyOnceDurable) {
    Watched fs(system_platform());
    fs.hold_first_folder_sync = 5;
    EXPECT_EQ(run(fs), 0) << fs.err;
    EXPECT_EQ(summaries(fs.err), (std::vector<std::string>{"M1.TXT", "M2.TXT", "M3.TXT", "M4.TXT", "M5.TXT"})) << fs.err;
    // the renames made before the first began are its own; those made while it ran, the next's
    EXPECT_LE(std::count(fs.events.begin(), fs.events.end(), "sync_folder"), 2) << ::testing::PrintToString(fs.events);
    EXPECT_EQ(fs.events.back(), "sync_folder") << "the folder is synced after the last rename";
    for (const std::string& p : paths) EXPECT_NE(read_file(p).find("-- sig --"), std::string::npos) << p;
}

// File 2's sync fails while file 3 is written and handed to its own: file 2 is as it was, its
// work file gone, and told in its place among the others, which are rewritten.
TEST_F(InFlight, ASyncFailingWhileTheNextIsInFlightLeavesOnlyThatFile) {
    Watched fs(system_platform());
    fs.hold_sync = fs.fail_sync = "M2.TMP";
    fs.until = "M3.TMP";
    EXPECT_EQ(run(fs), 1) << fs.err;
    EXPECT_EQ(read_file(paths[1]), message(2));
    EXPECT_FALSE(std::filesystem::exists(dir.file("M2.TMP")));
    for (int i : {0, 2, 3, 4}) EXPECT_NE(read_file(paths[i]).find("-- sig --"), std::string::npos) << paths[i];
    const std::string m1 = paths[0] + ": ", left = paths[1] + ": left unchanged:", m3 = paths[2] + ": ";
    const std::size_t at1 = fs.err.find(m1), at2 = fs.err.find(left), at3 = fs.err.find(m3);
    ASSERT_NE(at2, std::string::npos) << fs.err;
    EXPECT_LT(at1, at2) << fs.err;
    EXPECT_LT(at2, at3) << fs.err;
    EXPECT_NE(fs.err.find("M2.TMP: sync failed: Input/output error", at2), std::string::npos) << fs.err;
    EXPECT_EQ(summaries(fs.err), (std::vector<std::string>{"M1.TXT", "M3.TXT", "M4.TXT", "M5.TXT"})) << fs.err;
}

// Another program's edit of file 2 while its work file waits in flight is kept: the last look
// before its rename sees it, that file alone is left, and the others are rewritten.
TEST_F(InFlight, AnEditWhileInFlightIsKeptAndOnlyThatFileLeft) {
    Watched fs(system_platform());
    fs.edit_after_sync = "M2.TMP";
    fs.edit = [&] { write_file(paths[1], message(2) + "DW;CHAT;added\r\n/ES\r\n"); };
    EXPECT_EQ(run(fs), 1) << fs.err;
    EXPECT_EQ(read_file(paths[1]), message(2) + "DW;CHAT;added\r\n/ES\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("M2.TMP")));
    EXPECT_NE(fs.err.find(paths[1] + ": left unchanged:\ntelka: " + paths[1] + ": the file changed while telka ran"),
              std::string::npos)
        << fs.err;
    EXPECT_EQ(summaries(fs.err), (std::vector<std::string>{"M1.TXT", "M3.TXT", "M4.TXT", "M5.TXT"})) << fs.err;
}

// The depth bounds the work files there at once: those waiting for their syncs, and the one
// being written; a killed run leaves no more.
TEST_F(InFlight, NoMoreWorkFilesAtOnceThanFilesInFlight) {
    for (std::size_t depth : {1, 2, 3}) {
        Watched fs(system_platform());
        // M1's sync ends only once the last file the depth lets be written meanwhile is synced
        fs.hold_sync = "M1.TMP";
        fs.until = "M" + std::to_string(depth + 1) + ".TMP";
        EXPECT_EQ(run(fs, depth), 0) << fs.err;
        EXPECT_EQ(fs.most_at_once, depth + 1) << depth;
        for (int i = 1; i <= 5; ++i) write_file(paths[static_cast<std::size_t>(i - 1)], message(i));
    }
}

// Two files of one profile share the work file's name: the second begins only once the first
// is in place, and so does a file named twice, which is read again as rewritten.
TEST_F(InFlight, AFileOfTheSameWorkFileWaitsForTheOneBefore) {
    write_file(dir.file("M1.OLD"), message(6));
    paths = {paths[0], dir.file("M1.OLD"), paths[1], paths[1]};
    Watched fs(system_platform());
    EXPECT_EQ(run(fs), 0) << fs.err;
    EXPECT_NE(read_file(dir.file("M1.OLD")).find("-- sig --"), std::string::npos);
    EXPECT_NE(fs.err.find("unchanged: the rewritten text"), std::string::npos) << "M2 the second time: " << fs.err;
    EXPECT_EQ(fs.err.find("another telka run"), std::string::npos) << fs.err;
}

#endif

}  // namespace
}  // namespace telka
