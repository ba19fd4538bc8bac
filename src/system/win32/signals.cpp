// The console's Ctrl-C on Windows: it removes the run's work file first.
#include "system/signals.h"
#include "system/win32/win32.h"

namespace telka::win32 {

// The platform whose work file the console's Ctrl-C handler removes: the handler runs in a
// thread of its own and is given nothing, so this is the one thing here that is process-wide.
Win32Platform* signalled = nullptr;

// The handle itself is removed on a Ctrl-C, never whatever has its name.
void Win32Platform::remove_on_signal(Handle, const std::string&, Handle h) {
    ::EnterCriticalSection(&guard_lock_);
    const HANDLE file = get(h);
    HANDLE* free = nullptr;
    for (HANDLE& p : pending_)
        if ((p == INVALID_HANDLE_VALUE || p == file) && !free) free = &p;
    if (free) *free = file;
    ::LeaveCriticalSection(&guard_lock_);
}

void Win32Platform::keep_on_signal(Handle h) {
    ::EnterCriticalSection(&guard_lock_);
    const HANDLE file = get(h);
    for (HANDLE& p : pending_)
        if (p == file) p = INVALID_HANDLE_VALUE;
    ::LeaveCriticalSection(&guard_lock_);
}

void Win32Platform::hold_signals(bool hold) {
    if (hold) ::EnterCriticalSection(&guard_lock_);
    else ::LeaveCriticalSection(&guard_lock_);
}

// What a Ctrl-C does: the work file goes, whatever the program's thread is doing, unless it
// holds the signals back.
void Win32Platform::remove_pending() {
    ::EnterCriticalSection(&guard_lock_);
    for (HANDLE& p : pending_) {
        if (p == INVALID_HANDLE_VALUE) continue;
        delete_on_close(p);
        ::CloseHandle(p);
        p = INVALID_HANDLE_VALUE;
    }
    ::LeaveCriticalSection(&guard_lock_);
}

namespace {

BOOL WINAPI on_console_event(DWORD) {
    if (signalled) signalled->remove_pending();
    // ended here, with the status Windows gives an interrupted program: never a success
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

}  // namespace telka::win32

namespace telka {

void install_signal_handlers() { ::SetConsoleCtrlHandler(win32::on_console_event, TRUE); }

}  // namespace telka
