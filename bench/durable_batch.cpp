// The least a durable rewrite in place of many files of one folder costs, when nothing forces
// them to the disk one by one: each file's bytes copied into a new file beside it, one sync of
// the whole file system for all of them, each renamed over its old file, and the folder synced
// once. bench/run times it beside a telka run on the same files.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: durable_batch FILE... (in the current folder)\n");
        return 2;
    }
    static char buf[1 << 16];
    std::vector<std::string> temps;
    for (int i = 1; i < argc; ++i) {
        temps.push_back(std::string(argv[i]) + ".batch-tmp");
        const int in = ::open(argv[i], O_RDONLY);
        const int out = ::open(temps.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (in < 0 || out < 0) return std::perror("open"), 1;
        for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
            if (::write(out, buf, static_cast<size_t>(n)) != n) return std::perror("write"), 1;
        if (::close(out) != 0 || ::close(in) != 0) return std::perror("close"), 1;
    }
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0 || ::syncfs(dir) != 0) return std::perror("syncfs"), 1;
    for (int i = 1; i < argc; ++i)
        if (::rename(temps[static_cast<std::size_t>(i - 1)].c_str(), argv[i]) != 0) return std::perror("rename"), 1;
    if (::fsync(dir) != 0) return std::perror("folder"), 1;
    return 0;
}
