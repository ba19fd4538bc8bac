// The platform on Linux and other POSIX systems: its calls by concept are the other files of
// this folder (files, folders, attributes, signals, the encoding and the catalogue); here are
// threads and the clock.
#include "system/posix/posix.h"

#include <csignal>
#include <ctime>
#include <thread>

namespace telka {

namespace {

class PosixThread final : public Thread {
public:
    explicit PosixThread(std::function<void()> job) : thread_(std::move(job)) {}
    ~PosixThread() override { thread_.join(); }

private:
    std::thread thread_;
};

}  // namespace

namespace posix {

std::unique_ptr<Thread> PosixPlatform::start_thread(std::function<void()> job) {
    // The new thread inherits the mask: every signal blocked there, none lost here.
    sigset_t all, before;
    ::sigfillset(&all);
    if (::pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return nullptr;
    std::unique_ptr<Thread> started;
    try {
        started = std::make_unique<PosixThread>(std::move(job));
    } catch (const std::exception&) {
        // no thread to be had: the caller does the work itself
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

void PosixPlatform::local_time(int& hour, int& minute, int& second) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    hour = tm.tm_hour;
    minute = tm.tm_min;
    second = tm.tm_sec;
}

Encoding& PosixPlatform::encoding() { return *encoding_; }

}  // namespace posix

Platform& system_platform() {
    static posix::PosixPlatform platform;
    return platform;
}

}  // namespace telka
