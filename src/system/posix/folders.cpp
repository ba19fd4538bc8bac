// The platform's folders on Linux and other POSIX systems: opening and listing them, watching
// their names, syncing them, and telling a network file system.
#include "system/posix/posix.h"

#include <cerrno>

#include <dirent.h>
#include <sys/inotify.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <unistd.h>

namespace telka::posix {

Handle PosixPlatform::open_folder(const std::string& prefix, Status& st) {
    const char* path = prefix.empty() ? "." : prefix.c_str();
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(O_PATH)
    // a folder its user may enter and write but not list serves the calls all the same
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return fd < 0 ? (failed(st), kNoHandle) : fd;
}

std::size_t PosixPlatform::name_offset(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool PosixPlatform::list_folder(Handle folder, std::vector<std::string>& names, Status& st) {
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
int PosixPlatform::watch_names(Handle folder) {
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

bool PosixPlatform::names_touched(int watch, std::vector<std::string>& names) {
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

void PosixPlatform::unwatch(int watch) { ::close(watch); }

bool PosixPlatform::sync_folder(Handle folder, Status& st) {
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

bool PosixPlatform::network_file_system(Handle folder) {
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

}  // namespace telka::posix
