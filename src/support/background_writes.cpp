#include "support/background_writes.h"

namespace telka {

std::unique_ptr<BackgroundWrites> BackgroundWrites::start(Platform& platform, WriteOut write) {
    auto writes = std::make_unique<BackgroundWrites>(std::move(write));
    writes->thread_ = platform.start_thread([w = writes.get()] { w->loop(); });
    if (!writes->thread_) return nullptr;
    return writes;
}

BackgroundWrites::~BackgroundWrites() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.reset();
}

void BackgroundWrites::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stop_; });
        if (!busy_) return;  // a buffer handed over is written even when a stop follows it
        const char* data = data_;
        std::size_t len = len_;
        lock.unlock();
        Status st;
        bool ok = write_(data, len, st);
        lock.lock();
        if (!ok) {
            failed_ = true;
            failure_ = std::move(st);
        }
        busy_ = false;
        changed_.notify_all();
    }
}

bool BackgroundWrites::idle(std::unique_lock<std::mutex>& lock, Status& st) {
    changed_.wait(lock, [this] { return !busy_; });
    if (!failed_) return true;
    st = failure_;
    return false;
}

bool BackgroundWrites::hand_over(const char* data, std::size_t len, Status& st) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!idle(lock, st)) return false;
        data_ = data;
        len_ = len;
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

bool BackgroundWrites::wait(Status& st) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle(lock, st);
}

}  // namespace telka
