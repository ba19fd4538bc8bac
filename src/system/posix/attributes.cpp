// The platform's attributes of files on Linux and other POSIX systems: owner, group and mode,
// extended attributes, the flags that keep a file from being replaced, and the names of users
// and groups.
#include "system/posix/posix.h"

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace telka::posix {

bool PosixPlatform::may_write(Handle folder, const std::string& name, Status& st) {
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

bool PosixPlatform::set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) {
    return ::fchown(h, uid, gid) == 0 || failed(st);
}

bool PosixPlatform::set_group(Handle h, std::uint32_t gid, Status& st) {
    return ::fchown(h, static_cast<uid_t>(-1), gid) == 0 || failed(st);
}

bool PosixPlatform::copy_attributes(Handle folder, const std::string& from_name, Handle to,
                                    std::vector<LostAttribute>& lost, Status&) {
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

LostAttribute PosixPlatform::lost_now(LostAttribute::Part part, const std::string& name) {
    const int err = errno;  // copying the name may allocate, and an allocation may set errno
    LostAttribute lost{part, name, {}, false};
    errno = err;
    failed(lost.why);
    return lost;
}

void PosixPlatform::copy_attributes_of(int from, int to, std::vector<LostAttribute>& lost) {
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

bool PosixPlatform::drop_inherited_acl(Handle h, Status& st) {
#if defined(__linux__)
    if (::fremovexattr(h, "system.posix_acl_access") == 0) return true;
    if (errno == ENODATA || errno == ENOTSUP || errno == ENOSYS) return true;
    return failed(st);
#else
    (void)h, (void)st;
    return true;
#endif
}

bool PosixPlatform::set_mode(Handle h, std::uint32_t mode, Status& st) {
    return ::fchmod(h, static_cast<mode_t>(mode)) == 0 || failed(st);
}

std::string PosixPlatform::user_name(std::uint32_t uid) {
    char buf[4096];
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
    return "user " + std::to_string(uid);
}

std::string PosixPlatform::group_name(std::uint32_t gid) {
    char buf[16384];
    struct group gr{};
    struct group* found = nullptr;
    if (::getgrgid_r(static_cast<gid_t>(gid), &gr, buf, sizeof buf, &found) == 0 && found) return found->gr_name;
    return "group " + std::to_string(gid);
}

std::optional<std::uint32_t> PosixPlatform::running_user() { return static_cast<std::uint32_t>(::geteuid()); }

}  // namespace telka::posix
