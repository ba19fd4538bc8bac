#include "support/work_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/fatal.h"

namespace telka {

namespace {

// The one work file of a run, for the signal handler, which may use no allocation.
char pending_path[8192];
volatile std::sig_atomic_t pending = 0;
sigset_t handled;  // the signals whose handler removes it

extern "C" void remove_pending_and_die(int sig) {
    if (pending) ::unlink(pending_path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // blocked until the handler returns, then the default action
}

void set_pending(const std::string& path) {
    pending = 0;
    if (path.size() >= sizeof pending_path) return;
    std::memcpy(pending_path, path.c_str(), path.size() + 1);
    pending = 1;
}

// No handler runs in between: the name may stop being this run's work file.
class SignalsHeld {
public:
    SignalsHeld() { ::sigprocmask(SIG_BLOCK, &handled, &old_); }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtime_nsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    id.nlink = static_cast<std::uint64_t>(st.st_nlink);
    id.mode = static_cast<std::uint32_t>(st.st_mode);
    id.uid = static_cast<std::uint32_t>(st.st_uid);
    id.gid = static_cast<std::uint32_t>(st.st_gid);
    id.symlink = S_ISLNK(st.st_mode);
    return id;
}

[[noreturn]] void not_created(const std::string& path, const std::string& reason) {
    throw Fatal("File can not created --- " + path + "\n", false, Stream::err, kExitFile,
                "telka: " + path + ": " + reason + "\n");
}

[[noreturn]] void live_run(const std::string& path) {
    not_created(path, "another telka run is using this work file (for this message file, or another of the same "
                      "profile); run telka again when it has finished");
}

[[noreturn]] void not_replaced(const std::string& message_path, const std::string& reason) {
    throw Fatal("File can not created --- " + message_path + "\n", false, Stream::err, kExitFile,
                "telka: " + message_path + ": " + reason + "\n");
}

// True when `fd`, which this run has locked, is still the file that `path` names.
bool still_named(int fd, const std::string& path) {
    FileIdentity held, named;
    return file_identity_of_fd(fd, held) && file_identity(path, named) && held.same_file(named);
}

bool lock(int fd, const std::string& path) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        int err = errno;
        ::close(fd);
        not_created(path, std::string("cannot lock the work file: ") + std::strerror(err));
    }
}

// Whatever holds the work file's name: a link is removed, a leftover of a dead run is removed
// under its lock, a live run's file ends the run.
void clear_leftover(const std::string& path) {
    FileIdentity id;
    if (!file_identity(path, id)) {
        if (errno == ENOENT) return;
        not_created(path, std::strerror(errno));
    }
    auto remove_it = [&] {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            not_created(path, std::string("cannot remove the old work file: ") + std::strerror(errno));
    };
    if (id.symlink) return remove_it();  // never a work file: the link goes, its target stays
    if (S_ISDIR(id.mode)) not_created(path, "the work file's name is taken by a folder");
    if (!S_ISREG(id.mode)) not_created(path, "the work file's name is taken by something that is not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return;
        not_created(path, std::string("cannot open the old work file: ") + std::strerror(errno));
    }
    if (!lock(fd, path)) {
        ::close(fd);
        live_run(path);
    }
    // Under its lock the file is ours to judge; it may have been replaced by another run's
    // meanwhile, which the caller's next attempt will meet.
    if (still_named(fd, path)) {
        try {
            remove_it();
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    ::close(fd);
}

}  // namespace

bool file_identity_of_fd(int fd, FileIdentity& id) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return false;
    id = identity_of(st);
    return true;
}

bool file_identity(const std::string& path, FileIdentity& id) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    id = identity_of(st);
    return true;
}

void check_replaceable(const std::string& message_path, const FileIdentity& id) {
    if (id.symlink) not_replaced(message_path, "is a symbolic link; run telka on the file it points to");
    if (id.nlink > 1)
        not_replaced(message_path, "has " + std::to_string(id.nlink) +
                                       " links (hard links); replacing it would leave the other names with the old "
                                       "text");
    if ((id.mode & 0222) == 0) not_replaced(message_path, "the file is read-only");
    if (::faccessat(AT_FDCWD, message_path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
        not_replaced(message_path, "the file is read-only");
}

WorkFile WorkFile::begin(const std::string& path) {
    WorkFile work;
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            // guarded from its creation on, so that no interrupt falls between it and its guard
            SignalsHeld held;
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd >= 0) {
                work.path_ = path;
                work.fd_ = fd;
                set_pending(path);
            } else if (errno != EEXIST) {
                not_created(path, std::strerror(errno));
            }
        }
        if (work.active()) {
            // Another run may have taken the fresh file for a leftover: it holds the lock and
            // removes it, and this run must not go on with a file that has no name.
            if (!lock(work.fd_, path)) {
                pending = 0;
                ::close(work.fd_);
                work.fd_ = -1;
                live_run(path);
            }
            if (still_named(work.fd_, path)) return work;
            pending = 0;
            ::close(work.fd_);
            work.fd_ = -1;
            continue;
        }
        clear_leftover(path);
    }
    not_created(path, "the work file's name keeps being taken; is another program using it?");
}

WorkFile::WorkFile(WorkFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

WorkFile::~WorkFile() { remove(); }

void WorkFile::remove() {
    if (fd_ < 0) return;
    {
        SignalsHeld held;
        // still locked, so the name is this run's file
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            std::fprintf(stderr, "telka: %s: cannot remove the work file: %s\n", path_.c_str(), std::strerror(errno));
        pending = 0;
    }
    ::close(fd_);
    fd_ = -1;
}

std::vector<std::string> WorkFile::commit(const std::string& message_path, const FileIdentity& read) {
    std::vector<std::string> warnings;
    FileIdentity now;
    if (!file_identity(message_path, now)) not_replaced(message_path, std::strerror(errno));
    if (!now.same_content(read))
        not_replaced(message_path, "the file changed while telka ran; run telka again");
    check_replaceable(message_path, now);

    // Owner and group first (changing them clears the set-id bits), then the attributes, the
    // mode last. A set-id bit whose owner or group could not be kept is dropped.
    std::uint32_t mode = now.mode & 07777;
    FileIdentity mine;
    if (!file_identity_of_fd(fd_, mine)) fail_errno(kExitFile, path_, errno);
    if (mine.uid != now.uid || mine.gid != now.gid) {
        if (::fchown(fd_, now.uid, now.gid) != 0) {
            if (errno != EPERM) fail_errno(kExitFile, path_ + ": cannot set the owner", errno);
            mode &= ~static_cast<std::uint32_t>(S_ISUID);
            if (::fchown(fd_, static_cast<uid_t>(-1), now.gid) != 0) {
                if (errno != EPERM) fail_errno(kExitFile, path_ + ": cannot set the group", errno);
                mode &= ~static_cast<std::uint32_t>(S_ISGID);
            }
        }
    }
    ssize_t list_size = ::llistxattr(message_path.c_str(), nullptr, 0);
    if (list_size > 0) {
        std::string names(static_cast<std::size_t>(list_size), '\0');
        list_size = ::llistxattr(message_path.c_str(), names.data(), names.size());
        for (std::size_t at = 0; list_size > 0 && at < static_cast<std::size_t>(list_size);) {
            const char* name = names.c_str() + at;
            at += std::strlen(name) + 1;
            ssize_t size = ::lgetxattr(message_path.c_str(), name, nullptr, 0);
            std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
            if (size > 0) size = ::lgetxattr(message_path.c_str(), name, value.data(), value.size());
            if (size < 0 || ::fsetxattr(fd_, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
                warnings.push_back("telka: " + message_path + ": the attribute " + name +
                                   " is not kept: " + std::strerror(errno));
        }
    } else if (list_size < 0 && errno != ENOTSUP && errno != ENOSYS) {
        warnings.push_back("telka: " + message_path + ": its attributes are not kept: " + std::strerror(errno));
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) fail_errno(kExitFile, path_ + ": cannot set permissions", errno);
    if (::fsync(fd_) != 0) fail_errno(kExitFile, path_ + ": sync failed", errno);

    {
        SignalsHeld held;
        // The last look: an editor's save or an append since the scan would be lost.
        if (!file_identity(message_path, now) || !now.same_content(read))
            not_replaced(message_path, "the file changed while telka ran; run telka again");
        if (std::rename(path_.c_str(), message_path.c_str()) != 0) not_replaced(message_path, std::strerror(errno));
        pending = 0;
    }
    ::close(fd_);  // the lock goes with it
    fd_ = -1;

    std::size_t slash = message_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : message_path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        warnings.push_back("telka: " + folder + ": cannot open the folder to sync it: " + std::strerror(errno) +
                           " (the new text is in place)");
    } else {
        if (::fsync(dir) != 0 && errno != EINVAL)
            warnings.push_back("telka: " + folder + ": sync failed: " + std::strerror(errno) +
                               " (the new text is in place)");
        ::close(dir);
    }
    return warnings;
}

void install_signal_handlers() {
    const int ending[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                          SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,   SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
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
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!sigismember(&handled, sig)) continue;
        struct sigaction old{};
        // an ignored signal stays ignored, and a runtime's own handler (a sanitizer's) stays
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        ::sigaction(sig, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);  // a size limit ends the run with a message, not midway
}

}  // namespace telka
