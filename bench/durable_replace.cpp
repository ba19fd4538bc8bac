// The least a durable rewrite of a file in place costs: its bytes copied into a new file beside
// it, that file synced and renamed over the old, and the folder synced. bench/run times it on
// the 4 KB file, as the limit that telka's own work there is measured against.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: durable_replace FILE (in the current folder)\n");
        return 2;
    }
    static char buf[1 << 16];
    const int in = ::open(argv[1], O_RDONLY);
    const int out = ::open("replace.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (in < 0 || out < 0) return perror("open"), 1;
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
        if (::write(out, buf, static_cast<size_t>(n)) != n) return perror("write"), 1;
    if (::fsync(out) != 0 || ::close(out) != 0 || ::close(in) != 0) return perror("sync"), 1;
    if (::rename("replace.tmp", argv[1]) != 0) return perror("rename"), 1;
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0 || ::fsync(dir) != 0) return perror("folder"), 1;
    return 0;
}
