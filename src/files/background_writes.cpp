/*
 * Runs jobs one at a time on a second thread through a single slot: post() or try_post() fills
 * job_ and sets busy_, then loop() takes the job, runs it and clears busy_. One mutex guards the
 * slot and both flags. BackgroundWrites sends its buffers through that slot and keeps a failure
 * for the next hand_over() or wait() to return.
 */
#include "files/background_writes.h"

namespace telka {

std::unique_ptr<Worker> Worker::start(Platform& platform) {
    auto worker = std::make_unique<Worker>();
    worker->thread_ = platform.start_thread([w = worker.get()] { w->loop(); });
    if (!worker->thread_) return nullptr;
    return worker;
}

Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Callers and the worker wait on the same condition variable, so waking just one could wake
    // the wrong side.
    changed_.notify_all();
    thread_.reset();
}

void Worker::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stop_; });
        if (!busy_) return;  // a job handed over is done even when a stop follows it
        std::function<void()> job = std::move(job_);
        // Unlocked while the job runs, so that try_post() can return false at once instead of
        // blocking.
        lock.unlock();
        job();
        // What the job captured is destroyed before busy_ clears, so none of it outlives a wait().
        job = nullptr;
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void Worker::post(std::function<void()> job) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

bool Worker::try_post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) return false;
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

void Worker::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

std::unique_ptr<BackgroundWrites> BackgroundWrites::start(Platform& platform, WriteOut write) {
    std::unique_ptr<Worker> worker = Worker::start(platform);
    if (!worker) return nullptr;
    return std::make_unique<BackgroundWrites>(std::move(worker), std::move(write));
}

bool BackgroundWrites::hand_over(const char* data, std::size_t len, Status& st) {
    if (!wait(st)) return false;
    worker_->post([this, data, len] {
        Status write_st;
        if (!write_(data, len, write_st)) {
            failed_ = true;
            failure_ = std::move(write_st);
        }
    });
    return true;
}

bool BackgroundWrites::wait(Status& st) {
    worker_->wait();
    // Read without a lock: the worker's wait() has already ordered it after the write. It is never
    // reset, so every later call fails too.
    if (!failed_) return true;
    st = failure_;
    return false;
}

}  // namespace telka
