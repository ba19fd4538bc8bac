// The signals that end the process, on POSIX: their handler removes the run's work file first.
#include "system/posix/posix.h"
#include "system/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telka {

namespace {

// The guarded files of a run (the work files of the message files in flight, and the work file
// of the decks kept beside TELKA.CFG), for the signal handler, which may use no allocation: the
// descriptor it was guarded by, its folder, its name and what it is, so that only this very file
// is removed; or, where what it is cannot be told by its number, what to say of it instead.
struct Pending {
    char name[4096];
    int fd = -1;
    int folder = AT_FDCWD;
    dev_t dev = 0;
    ino_t ino = 0;
    char said[8192];
    std::size_t said_size = 0;
    volatile std::sig_atomic_t leave = 0;
    volatile std::sig_atomic_t on = 0;
};
Pending pending[kGuardedFiles];
sigset_t handled;  // the signals whose handler removes it
int held = 0;
sigset_t before_hold;

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
}

extern "C" void remove_pending_and_die(int sig) {
    for (Pending& p : pending) {
        struct stat s{};
        // what is said of the file is said only where something has its name
        if (p.on && p.leave) {
            if (::fstatat(p.folder, p.name, &s, AT_SYMLINK_NOFOLLOW) == 0) write_all(STDERR_FILENO, p.said, p.said_size);
            continue;
        }
        if (p.on && ::fstatat(p.folder, p.name, &s, AT_SYMLINK_NOFOLLOW) == 0 && s.st_dev == p.dev && s.st_ino == p.ino)
            ::unlinkat(p.folder, p.name, 0);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // blocked until the handler returns, then the default action
}

}  // namespace

namespace posix {

void guard_on_signal(int folder, const std::string& name, int fd) {
    unguard_on_signal(fd);
    Pending* free = nullptr;
    for (Pending& p : pending)
        if (!p.on && !free) free = &p;
    struct stat s{};
    if (!free || name.size() >= sizeof free->name || ::fstat(fd, &s) != 0) return;
    std::memcpy(free->name, name.c_str(), name.size() + 1);
    free->fd = fd;
    free->folder = folder;
    free->dev = s.st_dev;
    free->ino = s.st_ino;
    free->leave = 0;
    free->on = 1;
}

void leave_on_signal(int fd, const std::string& said) {
    for (Pending& p : pending) {
        if (!p.on || p.fd != fd) continue;
        // a text too long for its room is cut at a line end of its own
        std::size_t n = std::min(said.size(), sizeof p.said - 1);
        std::memcpy(p.said, said.data(), n);
        if (n < said.size()) p.said[n++] = '\n';
        p.said_size = n;
        p.leave = 1;
    }
}

void unguard_on_signal(int fd) {
    for (Pending& p : pending)
        if (p.on && p.fd == fd) p.on = 0;
}

void hold_signals(bool hold) {
    if (hold) {
        if (held++ == 0) ::sigprocmask(SIG_BLOCK, &handled, &before_hold);
    } else if (held > 0 && --held == 0) {
        ::sigprocmask(SIG_SETMASK, &before_hold, nullptr);
    }
}

// The platform's calls, here with what they call.
void PosixPlatform::remove_on_signal(Handle folder, const std::string& name, Handle h) {
    posix::guard_on_signal(at(folder), name, h);
}

void PosixPlatform::keep_on_signal(Handle h) { posix::unguard_on_signal(h); }

void PosixPlatform::leave_on_signal(Handle h, const std::string& said) { posix::leave_on_signal(h, said); }

void PosixPlatform::hold_signals(bool hold) { posix::hold_signals(hold); }

}  // namespace posix

void install_signal_handlers() {
    const int ending[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
                          SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU,   SIGVTALRM, SIGPROF,
                          SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
                          SIGSTKFLT,
#endif
    };
    sigemptyset(&handled);
    for (int sig : ending) sigaddset(&handled, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&handled, sig);
    struct sigaction action{};
    action.sa_handler = remove_pending_and_die;
    action.sa_mask = handled;
    // One call a signal, with every signal blocked meanwhile: a signal that the parent ignored
    // and that is put back at once cannot reach the handler in between, as a pending signal
    // that is ignored again is discarded.
    sigset_t all, before;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &before);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!sigismember(&handled, sig)) continue;
        struct sigaction old{};
        if (::sigaction(sig, &action, &old) != 0) continue;
        // an ignored signal stays ignored, and a runtime's own handler (a sanitizer's) stays
        if (old.sa_handler != SIG_DFL) ::sigaction(sig, &old, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);  // a size limit ends the run with a message, not midway
}
}  // namespace telka
