// Wall times of short commands without a shell around them: on a 4 KB file the shell's own
// fork and exec would be a third of each time, and would make every ratio look closer to 1.
// The commands are run in turn, round after round (paired on one machine); before each run
// the file SOURCE is copied onto TARGET (the run rewrites it) and everything is synced, out of
// the time. Each command is its words split at spaces; "> FILE" at its end sends its output
// to a new FILE (an old one is removed out of the time), else to /dev/null; its errors go to
// /dev/null.
// Usage: spawn_times ROUNDS SOURCE TARGET COMMAND...
// Prints for each command its median, least and most wall time in microseconds, and its text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Command {
    std::string text;
    std::vector<std::string> words;
    std::string output = "/dev/null";
    std::vector<double> times;
};

double now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool copy(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY);
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static char buf[1 << 16];
    bool ok = in >= 0 && out >= 0;
    for (ssize_t n; ok && (n = ::read(in, buf, sizeof buf)) > 0;) ok = ::write(out, buf, static_cast<size_t>(n)) == n;
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    return ok;
}

// The command's wall time, from before the fork to after its end; negative if it failed.
double run(const Command& c) {
    std::vector<char*> argv;
    for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const double start = now_us();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0 || ::dup2(fd, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    const double end = now_us();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: spawn_times ROUNDS SOURCE TARGET COMMAND...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 4; i < argc; ++i) {
        Command c;
        c.text = argv[i];
        std::istringstream words(c.text);
        for (std::string w; words >> w;) c.words.push_back(w);
        if (c.words.size() >= 2 && c.words[c.words.size() - 2] == ">") {
            c.output = c.words.back();
            c.words.resize(c.words.size() - 2);
        }
        if (c.words.empty()) return std::fprintf(stderr, "spawn_times: an empty command\n"), 2;
        commands.push_back(std::move(c));
    }
    for (int r = 0; r < rounds; ++r)
        for (Command& c : commands) {
            if (!copy(argv[2], argv[3])) return std::perror("spawn_times: copy"), 1;
            if (c.output != "/dev/null") ::unlink(c.output.c_str());
            ::sync();
            const double t = run(c);
            if (t < 0) return std::fprintf(stderr, "spawn_times: failed: %s\n", c.text.c_str()), 1;
            c.times.push_back(t);
        }
    for (Command& c : commands) {
        std::sort(c.times.begin(), c.times.end());
        std::printf("%.0f %.0f %.0f %s\n", c.times[c.times.size() / 2], c.times.front(), c.times.back(), c.text.c_str());
    }
    return 0;
}
