#include "support/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fatal.h"
#include "support/normalise.h"

namespace telka {

namespace {
std::string folder_of(const std::string& dir_prefix) { return dir_prefix.empty() ? "." : dir_prefix; }
}  // namespace

bool file_exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string file_find_nocase(const std::string& dir_prefix, std::string_view wanted, bool strip_blanks) {
    DIR* dir = ::opendir(folder_of(dir_prefix).c_str());
    if (!dir) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        text_upper(name);
        if (strip_blanks) std::erase(name, ' ');
        if (name == wanted) matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    return dir_prefix + *std::min_element(matches.begin(), matches.end());
}

void file_remove_stale(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    int err = errno;
    std::string diagnostic = "telka: " + path + ": cannot remove the old work file: " + std::strerror(err) + "\n";
    throw Fatal("File can not created --- " + path + "\n", false, Stream::err, kExitFile, std::move(diagnostic));
}

void dir_sync(const std::string& dir_prefix) {
    std::string folder = folder_of(dir_prefix);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_errno(kExitFile, folder + ": cannot open the folder to sync it", errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) fail_errno(kExitFile, folder + ": sync failed", err);
}

namespace {

// The one work file of a run, for the signal handler, which may use no allocation.
char pending_path[8192];
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_die(int sig) {
    if (pending) ::unlink(pending_path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void set_pending(const std::string& path) {
    static bool handlers_installed = false;
    if (!handlers_installed) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            if (std::signal(sig, remove_pending_and_die) == SIG_IGN) std::signal(sig, SIG_IGN);
        handlers_installed = true;
    }
    pending = 0;
    if (path.size() >= sizeof pending_path) return;
    std::memcpy(pending_path, path.c_str(), path.size() + 1);
    pending = 1;
}

}  // namespace

WorkFileGuard::WorkFileGuard(std::string path) : path_(std::move(path)), armed_(true) { set_pending(path_); }

WorkFileGuard::WorkFileGuard(WorkFileGuard&& other) noexcept : path_(std::move(other.path_)), armed_(other.armed_) {
    other.armed_ = false;
}

WorkFileGuard& WorkFileGuard::operator=(WorkFileGuard&& other) noexcept {
    if (this != &other) {
        if (armed_) ::unlink(path_.c_str());
        path_ = std::move(other.path_);
        armed_ = other.armed_;
        other.armed_ = false;
    }
    return *this;
}

WorkFileGuard::~WorkFileGuard() {
    if (!armed_) return;
    pending = 0;
    ::unlink(path_.c_str());
}

void WorkFileGuard::release() {
    armed_ = false;
    pending = 0;
}

void file_copy_to_stdout(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_errno(kExitFile, path, errno);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            fail_errno(kExitFile, path + ": read failed", err);
        }
        if (n == 0) break;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(STDOUT_FILENO, buf + off, static_cast<std::size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                int err = errno;
                ::close(fd);
                fail_errno(kExitFile, "standard output: write failed", err);
            }
            off += w;
        }
    }
    ::close(fd);
}

}  // namespace telka
