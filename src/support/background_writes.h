// Writes a file's buffers on a thread beside the caller's, one at a time and in order, so that
// the next buffer is filled while the last one goes to the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "support/platform.h"

namespace telka {

// The write of one buffer: all of it, or false with st. Called on the writing thread only.
using WriteOut = std::function<bool(const char* data, std::size_t len, Status& st)>;

class BackgroundWrites {
public:
    // Null where the platform gives no thread: the caller then writes itself.
    static std::unique_ptr<BackgroundWrites> start(Platform& platform, WriteOut write);
    explicit BackgroundWrites(WriteOut write) : write_(std::move(write)) {}
    // Lets the write under way end, then stops the thread.
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // Waits for the write before, then hands data[0, len) over: it must stay as it is until the
    // next hand_over() or wait(). False, with the failure's status, when a write failed: then
    // nothing more is written.
    bool hand_over(const char* data, std::size_t len, Status& st);
    // Waits until no write is under way; false as hand_over().
    bool wait(Status& st);

private:
    void loop();
    bool idle(std::unique_lock<std::mutex>& lock, Status& st);

    WriteOut write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* data_ = nullptr;
    std::size_t len_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    Status failure_;
    std::unique_ptr<Thread> thread_;  // last: it is stopped before the rest goes
};

}  // namespace telka
