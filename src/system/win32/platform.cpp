// The platform on Windows: its calls by concept are the other files of this folder (files,
// folders, attributes, signals; names, errors, security, the command line, the encoding and the
// catalogue); here are threads and the clock.
#include "system/win32/win32.h"

namespace telka::win32 {

Win32Platform::Win32Platform() {
    ::InitializeCriticalSection(&guard_lock_);
    signalled = this;
    for (DWORD s : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        handles_.push_back(::GetStdHandle(s));
        sacl_.push_back(false);
    }
}

// One thread: the console's Ctrl-C handler already runs beside the program's.
std::unique_ptr<Thread> Win32Platform::start_thread(std::function<void()>) { return nullptr; }

void Win32Platform::local_time(int& hour, int& minute, int& second) {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    hour = t.wHour;
    minute = t.wMinute;
    second = t.wSecond;
}

Encoding& Win32Platform::encoding() { return *encoding_; }

}  // namespace telka::win32

namespace telka {

Platform& system_platform() {
    static win32::Win32Platform platform;
    return platform;
}

}  // namespace telka
