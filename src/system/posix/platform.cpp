// The platform on Linux and other POSIX systems: files and folders, their attributes, threads
// and the clock (the signals, the encoding and the catalogue: the other files of this folder).
#include "system/platform.h"
#include "system/posix/posix.h"

#include "system/system_encoding.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace telka {

namespace {

// No descriptor for a closed standard stream: a run that cannot keep its files apart from the
// console must not start.
constexpr int kExitNoStreams = 1;

bool failed(Status& st, int err = errno) {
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

class PosixThread final : public Thread {
public:
    explicit PosixThread(std::function<void()> job) : thread_(std::move(job)) {}
    ~PosixThread() override { thread_.join(); }

private:
    std::thread thread_;
};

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

int at(Handle folder) { return folder == kCurrentFolder ? AT_FDCWD : folder; }

class PosixPlatform final : public Platform {
public:
    Handle open_folder(const std::string& prefix, Status& st) override {
        const char* path = prefix.empty() ? "." : prefix.c_str();
        int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(O_PATH)
        // a folder its user may enter and write but not list serves the calls all the same
        if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
        return fd < 0 ? (failed(st), kNoHandle) : fd;
    }

    std::size_t name_offset(const std::string& path) override {
        std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? 0 : slash + 1;
    }

    Handle open_read(Handle folder, const std::string& name, Status& st) override {
        // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are read.
        int fd = ::openat(at(folder), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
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

    long long read(Handle h, char* buf, std::size_t n, Status& st) override {
        for (;;) {
            ssize_t got = ::read(h, buf, n);
            if (got >= 0) return got;
            if (errno != EINTR) return failed(st), -1;
        }
    }

    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override {
        for (;;) {
            ssize_t got = ::pread(h, buf, n, static_cast<off_t>(offset));
            if (got >= 0) return got;
            if (errno != EINTR) return failed(st), -1;
        }
    }

    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        struct stat s{};
        if (::fstat(h, &s) != 0) return failed(st);
        id = identity_of(s);
        return true;
    }

    Handle create_new(Handle folder, const std::string& name, Status& st) override {
        int fd =
            ::openat(at(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        return fd < 0 ? (failed(st), kNoHandle) : fd;
    }

    Handle open_to_lock(Handle folder, const std::string& name, Status& st) override {
        int fd = ::openat(at(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        return fd < 0 ? (failed(st), kNoHandle) : fd;
    }

    bool try_lock(Handle h, Status& st) override {
        for (;;) {
            if (::flock(h, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EINTR) return failed(st);
        }
    }

    bool write(Handle h, const char* data, std::size_t n, Status& st) override {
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

    void write_behind(Handle h, std::uint64_t from, std::uint64_t length) override {
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(h, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
        (void)h, (void)from, (void)length;
#endif
    }

    bool syncs_beside_writes() override { return true; }

    void reserve(Handle h, std::uint64_t bytes) override {
#ifdef FALLOC_FL_KEEP_SIZE
        if (bytes > 0) ::fallocate(h, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
#else
        (void)h, (void)bytes;
#endif
    }

    void drop_cached(Handle h, std::uint64_t from, std::uint64_t length) override {
#ifdef POSIX_FADV_DONTNEED
        ::posix_fadvise(h, static_cast<off_t>(from), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
#else
        (void)h, (void)from, (void)length;
#endif
    }

    void trim(Handle h) override {
        struct stat s{};
        // the reserved blocks beyond the end go; where they cannot, they are only room unused
        if (::fstat(h, &s) == 0 && ::ftruncate(h, s.st_size) != 0) return;
    }

    bool sync(Handle h, Status& st) override {
        if (::fsync(h) == 0 || errno == EINVAL || errno == EROFS) return true;  // a device or pipe
        return failed(st);
    }

    bool close(Handle h, Status& st) override { return ::close(h) == 0 || failed(st); }

    bool flush_close(Handle h, Status& st) override {
        int copy = ::fcntl(h, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return failed(st);
        return ::close(copy) == 0 || failed(st);
    }

    bool is_terminal(StdStream s) override { return ::isatty(standard(s)) == 1; }
    Handle standard(StdStream s) override {
        return s == StdStream::in ? STDIN_FILENO : s == StdStream::out ? STDOUT_FILENO : STDERR_FILENO;
    }

    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override {
        struct stat s{};
        if (::fstatat(at(folder), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return failed(st);
        id = identity_of(s);
        return true;
    }

    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override {
        // removed while the lock still says that the name is this run's
        bool ok = ::unlinkat(at(folder), name.c_str(), 0) == 0 || failed(st);
        ::close(h);
        return ok;
    }

    bool rename_over(Handle, Handle folder, const std::string& from, const std::string& to, Status& st) override {
        return ::renameat(at(folder), from.c_str(), at(folder), to.c_str()) == 0 || failed(st);
    }

    bool may_write(Handle folder, const std::string& name, Status& st) override {
#if defined(FS_IOC_GETFLAGS)
        // An append-only file passes the test below, and root passes it for an immutable one;
        // neither can be replaced, which would be found out only after the whole file is written.
        int fd = ::openat(at(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            int flags = 0;
            bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
            ::close(fd);
            if (fixed) {
                st = {Status::fixed, "the file is immutable or append-only"};
                return false;
            }
        }
#endif
        if (::faccessat(at(folder), name.c_str(), W_OK, AT_EACCESS) == 0) return true;
        if (errno == EPERM) {  // the answer for an immutable file
            st = {Status::fixed, "the file is immutable or append-only"};
            return false;
        }
        if (errno != EACCES && errno != EROFS) return true;
        failed(st);
        st.code = Status::not_permitted;  // EACCES or EROFS: the one answer callers act on
        return false;
    }

    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override {
        // a descriptor of its own, which closedir() closes: the folder's may be held for its names only
        int fd = ::openat(at(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failed(st);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            failed(st);
            ::close(fd);
            return false;
        }
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
        return true;
    }

    // inotify, on the folder the handle stands for (its /proc path follows it wherever it is)
    int watch_names(Handle folder) override {
        if (folder == kCurrentFolder) return kNoWatch;
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return kNoWatch;
        const std::string path = "/proc/self/fd/" + std::to_string(folder);
        if (::inotify_add_watch(fd, path.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR) < 0) {
            ::close(fd);
            return kNoWatch;
        }
        return fd;
    }

    bool names_touched(int watch, std::vector<std::string>& names) override {
        alignas(inotify_event) char buf[16384];
        bool whole = true;
        for (;;) {
            const ssize_t n = ::read(watch, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return whole && errno == EAGAIN;
            if (n == 0) return false;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) whole = false;
                else if (e->len) names.emplace_back(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    void unwatch(int watch) override { ::close(watch); }

    bool sync_folder(Handle folder, Status& st) override {
        if (folder == kCurrentFolder) {
            Handle here = open_folder("", st);
            if (here == kNoHandle) return false;
            bool ok = sync_folder(here, st);
            ::close(here);
            return ok;
        }
        if (::fsync(folder) == 0 || errno == EINVAL) return true;
        if (errno != EBADF) return failed(st);
        // held for its names only (O_PATH): a descriptor that can be synced, if the user may read it
        int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failed(st);
        bool ok = ::fsync(fd) == 0 || errno == EINVAL || failed(st);
        ::close(fd);
        return ok;
    }

    bool network_file_system(Handle folder) override {
#if defined(__linux__)
        struct statfs fs{};
        if ((folder == kCurrentFolder ? ::statfs(".", &fs) : ::fstatfs(folder, &fs)) != 0) return false;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x65735546:  // FUSE (sshfs, rclone, s3fs, ...)
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x01021997:  // 9p
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
        case 0x73757245:  // Coda
        case 0x564C:      // NCP
        case 0x47504653:  // GPFS
        case 0x0BD00BD0:  // Lustre
            return true;
        default:
            return false;
        }
#else
        (void)folder;
        return false;
#endif
    }

    bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) override {
        return ::fchown(h, uid, gid) == 0 || failed(st);
    }

    bool set_group(Handle h, std::uint32_t gid, Status& st) override {
        return ::fchown(h, static_cast<uid_t>(-1), gid) == 0 || failed(st);
    }

    bool copy_attributes(Handle folder, const std::string& from_name, Handle to, std::vector<LostAttribute>& lost,
                         Status&) override {
        // read through a descriptor of its own: no attribute call is relative to a folder
        int from = ::openat(at(folder), from_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (from < 0) {
            lost.push_back(lost_now(LostAttribute::attributes));
            return true;
        }
        copy_attributes_of(from, to, lost);
        ::close(from);
        return true;  // a lost attribute is said, and the replacement goes on
    }

    static LostAttribute lost_now(LostAttribute::Part part, const std::string& name = {}) {
        const int err = errno;  // copying the name may allocate, and an allocation may set errno
        LostAttribute lost{part, name, {}, false};
        errno = err;
        failed(lost.why);
        return lost;
    }

    static void copy_attributes_of(int from, int to, std::vector<LostAttribute>& lost) {
        ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0) {
            if (errno != ENOTSUP && errno != ENOSYS) lost.push_back(lost_now(LostAttribute::attributes));
            return;
        }
        std::string names(static_cast<std::size_t>(size), '\0');
        size = ::flistxattr(from, names.data(), names.size());
        for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
            const char* name = names.c_str() + at;
            at += std::strlen(name) + 1;
            ssize_t length = ::fgetxattr(from, name, nullptr, 0);
            std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
            if (length > 0) length = ::fgetxattr(from, name, value.data(), value.size());
            if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
                lost.push_back(lost_now(LostAttribute::attribute, name));
        }
    }

    bool drop_inherited_acl(Handle h, Status& st) override {
#if defined(__linux__)
        if (::fremovexattr(h, "system.posix_acl_access") == 0) return true;
        if (errno == ENODATA || errno == ENOTSUP || errno == ENOSYS) return true;
        return failed(st);
#else
        (void)h, (void)st;
        return true;
#endif
    }

    bool set_mode(Handle h, std::uint32_t mode, Status& st) override {
        return ::fchmod(h, static_cast<mode_t>(mode)) == 0 || failed(st);
    }

    std::string user_name(std::uint32_t uid) override {
        char buf[4096];
        struct passwd pw{};
        struct passwd* found = nullptr;
        if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
        return "user " + std::to_string(uid);
    }

    std::string group_name(std::uint32_t gid) override {
        char buf[16384];
        struct group gr{};
        struct group* found = nullptr;
        if (::getgrgid_r(static_cast<gid_t>(gid), &gr, buf, sizeof buf, &found) == 0 && found) return found->gr_name;
        return "group " + std::to_string(gid);
    }

    std::optional<std::uint32_t> running_user() override { return static_cast<std::uint32_t>(::geteuid()); }

    void remove_on_signal(Handle folder, const std::string& name, Handle h) override {
        posix::guard_on_signal(at(folder), name, h);
    }

    void keep_on_signal(Handle h) override { posix::unguard_on_signal(h); }

    void leave_on_signal(Handle h, const std::string& said) override { posix::leave_on_signal(h, said); }

    void hold_signals(bool hold) override { posix::hold_signals(hold); }

    std::unique_ptr<Thread> start_thread(std::function<void()> job) override {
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

    void local_time(int& hour, int& minute, int& second) override {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        hour = tm.tm_hour;
        minute = tm.tm_min;
        second = tm.tm_sec;
    }

    Encoding& encoding() override { return *encoding_; }

private:
    std::unique_ptr<Encoding> encoding_ = system_encoding();
};

}  // namespace

Platform& system_platform() {
    static PosixPlatform platform;
    return platform;
}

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
