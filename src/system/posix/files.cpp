// The platform's files on Linux and other POSIX systems: opening, reading, writing, locking,
// syncing, renaming and removing them, and the standard streams.
#include "system/posix/posix.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telka {

namespace {

// No descriptor for a closed standard stream: a run that cannot keep its files apart from the
// console must not start.
constexpr int kExitNoStreams = 1;

// Used for open handles and for names alike, so that the two can be compared: equal dev and ino
// mean the same file. mode keeps the permission bits only, as the type goes into the flags below.
// read_only looks at the bits alone: 0444 gives true and 0644 false, whoever is running.
FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtime_nsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    id.ctime_sec = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    id.ctime_nsec = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    id.nlink = static_cast<std::uint64_t>(st.st_nlink);
    id.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    id.uid = static_cast<std::uint32_t>(st.st_uid);
    id.gid = static_cast<std::uint32_t>(st.st_gid);
    id.symlink = S_ISLNK(st.st_mode);
    id.folder = S_ISDIR(st.st_mode);
    id.regular = S_ISREG(st.st_mode);
    id.read_only = (st.st_mode & 0222) == 0;
    return id;
}

}  // namespace

namespace posix {

// Returns false in every case, so that callers can write "call == 0 || failed(st)". EACCES ends up
// as other, which is why may_write sets not_permitted itself. EWOULDBLOCK is what try_lock meets
// when the lock is held elsewhere.
bool failed(Status& st, int err) {
    st.reason = std::strerror(err);
    switch (err) {
    case ENOENT: st.code = Status::not_found; break;
    case EEXIST: st.code = Status::exists; break;
    case EWOULDBLOCK: st.code = Status::busy; break;
    case EPERM: st.code = Status::not_permitted; break;
    case EIO:
    case ETIMEDOUT: st.code = Status::io; break;
    default: st.code = Status::other; break;
    }
    return false;
}

// Follows symbolic links, then checks the type on the open descriptor rather than on the name, so
// the file checked is the file read even if the name changes meanwhile.
Handle PosixPlatform::open_read(Handle folder, const std::string& name, Status& st) {
    // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are read.
    int fd = ::openat(at(folder), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved first, as fstatat below may overwrite errno.
        int err = errno;
        struct stat s{};
        // a socket cannot be opened at all: say what it is, not what open said
        if (err == ENXIO && ::fstatat(at(folder), name.c_str(), &s, 0) == 0 && !S_ISREG(s.st_mode)) {
            st = {Status::not_regular, ""};
            return kNoHandle;
        }
        return failed(st, err), kNoHandle;
    }
    struct stat s{};
    if (::fstat(fd, &s) != 0) {
        failed(st);
        ::close(fd);
        return kNoHandle;
    }
    if (!S_ISREG(s.st_mode)) {
        ::close(fd);
        st = {S_ISDIR(s.st_mode) ? Status::is_folder : Status::not_regular, ""};
        return kNoHandle;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// May return fewer bytes than n; 0 is the end of the file and -1 a failure. A signal that
// interrupts the call only makes it start again.
long long PosixPlatform::read(Handle h, char* buf, std::size_t n, Status& st) {
    for (;;) {
        ssize_t got = ::read(h, buf, n);
        if (got >= 0) return got;
        if (errno != EINTR) return failed(st), -1;
    }
}

// pread leaves the handle's position alone, so this can be mixed with read without a rewind.
long long PosixPlatform::read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) {
    for (;;) {
        ssize_t got = ::pread(h, buf, n, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) return failed(st), -1;
    }
}

bool PosixPlatform::rewind(Handle h, Status& st) {
    if (::lseek(h, 0, SEEK_SET) != 0) return failed(st);
    return true;
}

bool PosixPlatform::identity_of_open(Handle h, FileIdentity& id, Status& st) {
    struct stat s{};
    if (::fstat(h, &s) != 0) return failed(st);
    id = identity_of(s);
    return true;
}

// O_EXCL makes an existing name, even a dangling link, fail with Status::exists. Mode 0600 keeps
// other users out until set_mode widens it.
Handle PosixPlatform::create_new(Handle folder, const std::string& name, Status& st) {
    int fd =
        ::openat(at(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    return fd < 0 ? (failed(st), kNoHandle) : fd;
}

// Reading is enough, as flock asks for no write access. O_NONBLOCK keeps a FIFO from hanging the
// open.
Handle PosixPlatform::open_to_lock(Handle folder, const std::string& name, Status& st) {
    int fd = ::openat(at(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return fd < 0 ? (failed(st), kNoHandle) : fd;
}

// Never waits: a lock held elsewhere gives Status::busy at once. The lock belongs to this opening
// of the file, so a second open in the same process is refused too.
bool PosixPlatform::try_lock(Handle h, Status& st) {
    for (;;) {
        if (::flock(h, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return failed(st);
    }
}

// The system may take only part: of 10 bytes with 4 taken, data moves on by 4 and n becomes 6.
// After a failure, the earlier parts are already in the file.
bool PosixPlatform::write(Handle h, const char* data, std::size_t n, Status& st) {
    while (n > 0) {
        ssize_t done = ::write(h, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return failed(st);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// Only starts the writing out and promises nothing about the disk, so sync is still needed. A
// length of 0 means up to the end of the file.
void PosixPlatform::write_behind(Handle h, std::uint64_t from, std::uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(h, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)h, (void)from, (void)length;
#endif
}

bool PosixPlatform::syncs_beside_writes() { return true; }

void PosixPlatform::reserve(Handle h, std::uint64_t bytes) {
#ifdef FALLOC_FL_KEEP_SIZE
    // The file's size stays as it was, so readers see no zeros at the end; trim gives back what
    // was not used. fallocate refuses a length of 0. A failure is ignored, as writes find their
    // own room.
    if (bytes > 0) ::fallocate(h, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
#else
    (void)h, (void)bytes;
#endif
}

// Pages not yet written out stay cached, so this has its effect only after the range has reached
// the disk.
void PosixPlatform::drop_cached(Handle h, std::uint64_t from, std::uint64_t length) {
#ifdef POSIX_FADV_DONTNEED
    ::posix_fadvise(h, static_cast<off_t>(from), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
#else
    (void)h, (void)from, (void)length;
#endif
}

void PosixPlatform::trim(Handle h) {
    struct stat s{};
    // the reserved blocks beyond the end go; where they cannot, they are only room unused
    if (::fstat(h, &s) == 0 && ::ftruncate(h, s.st_size) != 0) return;
}

bool PosixPlatform::sync(Handle h, Status& st) {
    if (::fsync(h) == 0 || errno == EINVAL || errno == EROFS) return true;  // a device or pipe
    return failed(st);
}

bool PosixPlatform::close(Handle h, Status& st) { return ::close(h) == 0 || failed(st); }

// Closing a duplicate makes file systems that report write errors at close, such as NFS, report
// them now. h stays open and keeps its lock, so the caller must still close it.
bool PosixPlatform::flush_close(Handle h, Status& st) {
    int copy = ::fcntl(h, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return failed(st);
    return ::close(copy) == 0 || failed(st);
}

bool PosixPlatform::is_terminal(StdStream s) { return ::isatty(standard(s)) == 1; }

Handle PosixPlatform::standard(StdStream s) {
    return s == StdStream::in ? STDIN_FILENO : s == StdStream::out ? STDOUT_FILENO : STDERR_FILENO;
}

// Describes a symbolic link itself, whereas open_read follows it; for a link the two identities
// therefore differ.
bool PosixPlatform::identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) {
    struct stat s{};
    if (::fstatat(at(folder), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return failed(st);
    id = identity_of(s);
    return true;
}

// h is closed whether or not the removal worked, so the caller must not close it again.
bool PosixPlatform::remove_open(Handle h, Handle folder, const std::string& name, Status& st) {
    // removed while the lock still says that the name is this run's
    bool ok = ::unlinkat(at(folder), name.c_str(), 0) == 0 || failed(st);
    ::close(h);
    return ok;
}

// Replaces an existing target in one step: others see the old file or the new one, never a missing
// name. The handle goes unused, as POSIX renames by name.
bool PosixPlatform::rename_over(Handle, Handle folder, const std::string& from, const std::string& to, Status& st) {
    return ::renameat(at(folder), from.c_str(), at(folder), to.c_str()) == 0 || failed(st);
}

}  // namespace posix

// Must run before any other file is opened, or that file could get descriptor 1 and receive the
// program's output. With only 1 closed, 0 and 2 are skipped, /dev/null becomes 1, and the result
// is true; a closed 0 or 2 is filled without being reported.
bool open_missing_standard_streams() {
    bool output_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) output_closed = true;
        // the lowest free descriptor is this one, as the ones below it are open
        int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd) {
            if (got >= 0) ::close(got);
            ::_exit(kExitNoStreams);
        }
    }
    return output_closed;
}

}  // namespace telka
