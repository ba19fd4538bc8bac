#include "driver/write_back.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "support/fatal.h"

namespace telka {

namespace {

[[noreturn]] void not_replaced(const std::string& message_path, const std::string& reason) {
    throw Fatal("File can not created --- " + message_path + "\n", false, Stream::err, kExitFile,
                "telka: " + message_path + ": " + reason + "\n");
}

}  // namespace

int run_write_back(const std::string& message_path, WorkFileGuard& work_file, const std::string& work_path,
                   const std::string& dir_prefix) {
    struct stat st{};
    if (::lstat(message_path.c_str(), &st) != 0) not_replaced(message_path, std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        not_replaced(message_path, "is a symbolic link; run telka on the file it points to");
    if ((st.st_mode & 0222) == 0) not_replaced(message_path, "the file is read-only");
    if (::chmod(work_path.c_str(), st.st_mode & 07777) != 0)
        fail_errno(kExitFile, work_path + ": cannot set permissions", errno);
    if (std::rename(work_path.c_str(), message_path.c_str()) != 0) not_replaced(message_path, std::strerror(errno));
    work_file.release();
    dir_sync(dir_prefix);
    return kExitOk;
}

}  // namespace telka
