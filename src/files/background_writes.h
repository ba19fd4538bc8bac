// Work done on a thread beside the caller's, one job at a time and in order: the writes of a
// work file while the scan fills the next buffer, the reads of a message file ahead of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "system/platform.h"

namespace telka {

class Worker {
public:
    // Null where the platform gives no thread: the caller then does the work itself.
    static std::unique_ptr<Worker> start(Platform& platform);
    Worker() = default;
    // Lets the job under way end, then stops the thread.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits for the job before, then hands this one over.
    void post(std::function<void()> job);
    // Hands the job over only when none is under way: false, and nothing done, when one is.
    bool try_post(std::function<void()> job);
    // Waits until no job is under way; what the jobs did is then seen by the caller.
    void wait();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;  // a job handed over and not yet done
    bool stop_ = false;
    std::unique_ptr<Thread> thread_;  // last: it is stopped before the rest goes
};

// The write of one buffer: all of it, or false with st. Called on the worker's thread only.
using WriteOut = std::function<bool(const char* data, std::size_t len, Status& st)>;

class BackgroundWrites {
public:
    // Null where the platform gives no thread.
    static std::unique_ptr<BackgroundWrites> start(Platform& platform, WriteOut write);
    BackgroundWrites(std::unique_ptr<Worker> worker, WriteOut write) : write_(std::move(write)), worker_(std::move(worker)) {}

    // Waits for the write before, then hands data[0, len) over: it must stay as it is until the
    // next hand_over() or wait(). False, with the failure's status, when a write failed: then
    // nothing more is written.
    bool hand_over(const char* data, std::size_t len, Status& st);
    // Waits until no write is under way; false as hand_over().
    bool wait(Status& st);

private:
    WriteOut write_;
    bool failed_ = false;  // both set on the worker's thread, read after a wait
    Status failure_;
    std::unique_ptr<Worker> worker_;  // last: stopped before the rest goes
};

}  // namespace telka
