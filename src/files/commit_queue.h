// The commits of a run's message files while the next files are read and written: each complete
// work file is synced on a thread of its own, renamed over its message file once that sync is
// done (never before), and its folder synced once for the renames made in it since its last sync.
// Each file's texts are kept until the files before it are done, so that they come in the files'
// order, and a file is said to be rewritten only once its rename is durable. A failure is that
// file's alone: its work file goes, its message file is as it was, the others go on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/fatal.h"
#include "system/platform.h"
#include "text/digest.h"

namespace telka {

class WorkFile;

class CommitQueue {
public:
    // Null where the platform gives no threads: each file is then done before the next. At most
    // `depth` work files wait for their syncs at once (a killed run leaves at most that many,
    // and the one being written).
    static std::unique_ptr<CommitQueue> start(Platform& platform, Console& console, std::size_t depth);
    CommitQueue(Platform& platform, Console& console, std::size_t depth);
    // Lets the syncs under way end; a work file not renamed yet is removed, its file unchanged.
    ~CommitQueue();
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Before a file is looked at: a file in flight whose work file has the name `work_name` (the
    // same message file, or one of the same profile) is put in its place first, so that this
    // one finds it as if the run before it had ended.
    void make_way(const std::string& work_name);
    // A file's run begins; its texts are kept while a file before it is not done. Should its
    // commit fail in flight, `failed` tells so in its turn, and gives the run's status for it.
    void begin_file(std::function<int(const Fatal&)> failed, std::function<int()> out_of_memory);
    // and ends: what it said, and what its commit says, go out in its turn.
    void end_file();
    // WorkFile::commit's work file, complete and given its owner, group and mode: false, and
    // nothing done, where it cannot wait (a network file system, TELKA.CFG itself, no second
    // handle to its folder). Else it is the queue's, its sync under way.
    bool take(WorkFile& work, const Digest& content, std::vector<std::string>& warnings);
    // Every file done and its texts out: the worst status of the commits that failed in flight.
    int finish();

private:
    struct Job {
        std::function<bool(Status&)> run;
        bool done = false;
        bool ok = false;
        Status st;
    };
    struct Flight;
    struct Entry {
        Console::Kept before;  // what the file's run said up to its commit
        Console::Kept after;   // and after it, told once it is in place
        bool ended = false;
        std::unique_ptr<Flight> flight;
        std::function<int(const Fatal&)> failed;
        std::function<int()> out_of_memory;
    };
    using FolderKey = std::pair<std::uint64_t, std::uint64_t>;

    std::shared_ptr<Job> post(std::function<bool(Status&)> run);
    void wait(const std::shared_ptr<Job>& job);
    void loop();
    void advance(bool now = false);
    void put_in_place(Flight& flight);
    void release();
    void wait_front();
    void wait_renames();
    bool started();
    std::size_t syncing() const;
    void say(const std::string& text);

    Platform& platform_;
    Console& console_;
    std::size_t depth_;
    std::deque<Entry> entries_;
    std::map<FolderKey, std::shared_ptr<Job>> folder_syncs_;  // one under way at most a folder
    int status_ = 0;

    std::mutex mutex_;
    std::condition_variable posted_, done_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stop_ = false;
    std::vector<std::unique_ptr<Thread>> threads_;  // stopped first, before what they use goes
};

}  // namespace telka
