// Preloaded into a telka run (LD_PRELOAD) to make its file operations misbehave on purpose:
//   TELKA_FAULT_FAIL=op:N   the Nth call of op fails (EIO; ENOSPC for write); op:N+ every call from the Nth on
//   TELKA_FAULT_STOP=op:N   the process stops itself (SIGSTOP) just before the Nth call of op
//   TELKA_FAULT_SHORT=K     every read returns at most K bytes
//   TELKA_FAULT_EOF=K       a read of a regular file longer than K bytes ends at byte K (returns 0
//                           there), as a network file system under error does
//   TELKA_FAULT_COUNT=PATH  at exit, "op count" lines for every op called
// The ops: open read pread write fsync close rename fchmod fchown fsetxattr flistxattr
// fgetxattr fremovexattr flock fstat lstat unlink faccessat opendir sync_file_range. The calls relative to a
// folder count as their plain kin: openat as open, renameat as rename, unlinkat as unlink,
// fstatat as lstat. main_fsync counts the fsync calls of the program's own thread alone: the
// syncs behind the writes are made on another, only while none is under way, so how many
// there are depends on how fast the disk and the machine are.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

enum Op { kOpen, kRead, kPread, kWrite, kFsync, kClose, kRename, kFchmod, kFchown, kFsetxattr, kFlistxattr,
          kFgetxattr, kFremovexattr, kFlock, kFstat, kLstat, kUnlink, kFaccessat, kOpendir, kSyncFileRange, kMainFsync,
          kOps };
const char* const kNames[kOps] = {"open",      "read",       "pread",     "write",  "fsync", "close",  "rename",
                                  "fchmod",    "fchown",     "fsetxattr", "flistxattr", "fgetxattr", "fremovexattr", "flock",
                                  "fstat",     "lstat",      "unlink",    "faccessat", "opendir", "sync_file_range",
                                  "main_fsync"};

struct Plan {
    bool ready = false;
    int fail_op = -1;
    long fail_at = 0;
    bool fail_on = false;  // and every call after it
    int stop_op = -1;
    long stop_at = 0;
    long short_reads = 0;
    long long eof_at = 0;
    const char* count_path = nullptr;
    std::atomic<long> counts[kOps];  // the work file is written on a thread of its own
} plan;

void parse(const char* plan_text, int& op, long& at, bool* on = nullptr) {
    if (!plan_text) return;
    const char* colon = std::strchr(plan_text, ':');
    if (!colon) return;
    for (int i = 0; i < kOps; ++i)
        if (std::strlen(kNames[i]) == static_cast<std::size_t>(colon - plan_text) && std::strncmp(plan_text, kNames[i], colon - plan_text) == 0)
            op = i;
    char* end = nullptr;
    at = std::strtol(colon + 1, &end, 10);
    if (on) *on = end && *end == '+';
}

void setup() {
    if (plan.ready) return;
    plan.ready = true;
    parse(std::getenv("TELKA_FAULT_FAIL"), plan.fail_op, plan.fail_at, &plan.fail_on);
    parse(std::getenv("TELKA_FAULT_STOP"), plan.stop_op, plan.stop_at);
    if (const char* s = std::getenv("TELKA_FAULT_SHORT")) plan.short_reads = std::strtol(s, nullptr, 10);
    if (const char* s = std::getenv("TELKA_FAULT_EOF")) plan.eof_at = std::strtoll(s, nullptr, 10);
    plan.count_path = std::getenv("TELKA_FAULT_COUNT");
}

// True when this call is to fail; stops first when asked to.
bool fails(Op op) {
    setup();
    long n = ++plan.counts[op];
    if (op == plan.stop_op && n == plan.stop_at) ::raise(SIGSTOP);
    if (op == plan.fail_op && (n == plan.fail_at || (plan.fail_on && n > plan.fail_at))) {
        errno = op == kWrite ? ENOSPC : EIO;
        return true;
    }
    return false;
}

// The calls wrapped, looked up once when the library is loaded: a signal's handler calls some
// of them, and dlsym() there could wait for a lock that the interrupted call holds.
constexpr const char* kWrapped[] = {"close", "faccessat", "fchmod", "fchown", "fgetxattr", "flistxattr", "flock", "fremovexattr", "fsetxattr", "fstat", "fstatat", "fsync", "lstat", "open", "openat", "opendir", "pread", "read", "rename", "renameat", "sync_file_range", "unlink", "unlinkat", "write"};
constexpr std::size_t kWrappedCount = sizeof kWrapped / sizeof kWrapped[0];
void* wrapped[kWrappedCount];

__attribute__((constructor)) void look_up_wrapped() {
    for (std::size_t i = 0; i < kWrappedCount; ++i) wrapped[i] = ::dlsym(RTLD_NEXT, kWrapped[i]);
}

template <typename F>
F real(const char* name) {
    for (std::size_t i = 0; i < kWrappedCount; ++i)
        if (std::strcmp(kWrapped[i], name) == 0 && wrapped[i]) return reinterpret_cast<F>(wrapped[i]);
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void report_counts() {
    if (!plan.count_path) return;
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    using OpenFn = int (*)(const char*, int, ...);
    int fd = real<OpenFn>("open")(plan.count_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (int i = 0; i < kOps; ++i) {
        char line[64];
        int len = std::snprintf(line, sizeof line, "%s %ld\n", kNames[i], plan.counts[i].load());
        real<WriteFn>("write")(fd, line, static_cast<size_t>(len));
    }
    ::close(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (fails(kOpen)) return -1;
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

ssize_t read(int fd, void* buf, size_t count) {
    if (fails(kRead)) return -1;
    if (plan.short_reads > 0 && count > static_cast<size_t>(plan.short_reads)) count = static_cast<size_t>(plan.short_reads);
    if (plan.eof_at > 0) {
        struct stat s{};
        const off_t pos = ::lseek(fd, 0, SEEK_CUR);
        if (pos >= 0 && real<int (*)(int, struct stat*)>("fstat")(fd, &s) == 0 && S_ISREG(s.st_mode) &&
            s.st_size > plan.eof_at) {
            if (pos >= plan.eof_at) return 0;
            if (static_cast<long long>(count) > plan.eof_at - pos) count = static_cast<size_t>(plan.eof_at - pos);
        }
    }
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, count);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    if (fails(kPread)) return -1;
    if (plan.short_reads > 0 && count > static_cast<size_t>(plan.short_reads)) count = static_cast<size_t>(plan.short_reads);
    return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buf, count, offset);
}

ssize_t write(int fd, const void* buf, size_t count) {
    if (fails(kWrite)) return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, count);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (fails(kOpen)) return -1;
    return real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

int fsync(int fd) {
    if (fails(kFsync)) return -1;
    if (::syscall(SYS_gettid) == ::getpid() && fails(kMainFsync)) return -1;
    return real<int (*)(int)>("fsync")(fd);
}
int close(int fd) { return fails(kClose) ? -1 : real<int (*)(int)>("close")(fd); }
int rename(const char* a, const char* b) {
    return fails(kRename) ? -1 : real<int (*)(const char*, const char*)>("rename")(a, b);
}
int renameat(int a_dir, const char* a, int b_dir, const char* b) {
    return fails(kRename) ? -1 : real<int (*)(int, const char*, int, const char*)>("renameat")(a_dir, a, b_dir, b);
}
int fchmod(int fd, mode_t mode) { return fails(kFchmod) ? -1 : real<int (*)(int, mode_t)>("fchmod")(fd, mode); }
int fchown(int fd, uid_t uid, gid_t gid) {
    return fails(kFchown) ? -1 : real<int (*)(int, uid_t, gid_t)>("fchown")(fd, uid, gid);
}
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    if (fails(kFsetxattr)) return -1;
    return real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value, size, flags);
}
ssize_t flistxattr(int fd, char* list, size_t size) {
    if (fails(kFlistxattr)) return -1;
    return real<ssize_t (*)(int, char*, size_t)>("flistxattr")(fd, list, size);
}
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    if (fails(kFgetxattr)) return -1;
    return real<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr")(fd, name, value, size);
}
int fremovexattr(int fd, const char* name) {
    return fails(kFremovexattr) ? -1 : real<int (*)(int, const char*)>("fremovexattr")(fd, name);
}
int flock(int fd, int op) { return fails(kFlock) ? -1 : real<int (*)(int, int)>("flock")(fd, op); }
int fstat(int fd, struct stat* st) {
    return fails(kFstat) ? -1 : real<int (*)(int, struct stat*)>("fstat")(fd, st);
}
int lstat(const char* path, struct stat* st) {
    return fails(kLstat) ? -1 : real<int (*)(const char*, struct stat*)>("lstat")(path, st);
}
int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    return fails(kLstat) ? -1 : real<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirfd, path, st, flags);
}
int unlinkat(int dirfd, const char* path, int flags) {
    return fails(kUnlink) ? -1 : real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}
int unlink(const char* path) { return fails(kUnlink) ? -1 : real<int (*)(const char*)>("unlink")(path); }
int faccessat(int dirfd, const char* path, int mode, int flags) {
    return fails(kFaccessat) ? -1 : real<int (*)(int, const char*, int, int)>("faccessat")(dirfd, path, mode, flags);
}
DIR* opendir(const char* path) {
    if (fails(kOpendir)) return nullptr;
    return real<DIR* (*)(const char*)>("opendir")(path);
}
int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
    if (fails(kSyncFileRange)) return -1;
    return real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(fd, offset, nbytes, flags);
}

}  // extern "C"
