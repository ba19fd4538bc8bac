#include "support/files.h"

#include <algorithm>
#include <cerrno>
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
