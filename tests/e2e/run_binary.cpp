/*
 * Starts the telka binary as a child process with its standard output and standard error on pipes,
 * and turns the way it ends into a RunResult. start_telka forks and returns a Started holding the
 * pid and the read ends; wait_stopped may then watch the child stop or end, and finish_telka
 * empties both pipes and reaps the child. The Started carries the state between these calls, so
 * each one goes to finish_telka once: that call closes its descriptors and uses up its pid.
 */
#include "e2e/run_binary.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace telka::testing {

namespace {

// Reads both pipes together, since a child blocked on a full error pipe would never finish while
// its output pipe was being read to the end. Closes both descriptors as each reaches its end.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with nothing left in it may report POLLHUP without POLLIN; the read
            // that follows then returns 0 and retires the slot.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the closed slot stays in the array
                // without waking it.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

// Runs as another user (nobody, in the permission tests) must reach the binary: a build under
// /root is closed to them, so a root run uses a copy in a folder that everyone may enter.
const std::string& telka_binary() {
    static const std::string path = [] {
        if (::geteuid() != 0) return std::string(TELKA_BINARY);
        char pattern[] = "/tmp/telka-bin-XXXXXX";
        // mkdtemp makes the folder 0700, which would still shut other users out.
        if (!::mkdtemp(pattern) || ::chmod(pattern, 0755) != 0) throw std::runtime_error("mkdtemp failed");
        std::string copy = std::string(pattern) + "/telka";
        std::filesystem::copy_file(TELKA_BINARY, copy);
        ::chmod(copy.c_str(), 0755);
        // The exit handler captures nothing, so the name must be static; built before atexit is
        // called, it is still alive when the handler runs.
        static std::string folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return copy;
    }();
    return path;
}

}  // namespace

Started start_telka(const std::string& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::function<void()>& in_child) {
    std::vector<std::string> full_env = {"PATH=/usr/bin:/bin", "TZ=UTC"};
    bool has_locale = false;
    for (const std::string& e : env) has_locale |= e.rfind("LC_ALL=", 0) == 0;
    if (!has_locale) full_env.push_back("LC_ALL=C");
    full_env.insert(full_env.end(), env.begin(), env.end());

    // argv and envp point into binary, arg_copy and full_env, so those must not change from here
    // to the exec.
    std::vector<char*> argv;
    std::string binary = telka_binary();
    argv.push_back(binary.data());
    std::vector<std::string> arg_copy = args;
    for (std::string& a : arg_copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : full_env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    // The copies that dup2 makes on 1 and 2 lose O_CLOEXEC; the other ends close at the exec, so a
    // later run does not inherit an earlier one's pipes.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // _exit skips the parent's exit handlers, which would otherwise delete the copied binary
        // from the child.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (in_child) in_child();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    return {pid, out_pipe[0], err_pipe[0]};
}

bool wait_stopped(Started& run) {
    int wstatus = 0;
    // WUNTRACED also reports a stop, which leaves the child to be waited for again; an end reaps
    // it, so its status must be kept in run.ended.
    while (::waitpid(run.pid, &wstatus, WUNTRACED) < 0)
        if (errno != EINTR) return false;
    if (WIFSTOPPED(wstatus)) return true;
    run.ended = wstatus;
    return false;
}

RunResult finish_telka(const Started& run) {
    RunResult result;
    drain(run.out_fd, run.err_fd, result.out, result.err);
    int wstatus = run.ended;
    rusage usage{};
    // Skipped when wait_stopped has already reaped the child, as its pid can no longer be waited
    // for.
    while (run.ended < 0 && ::wait4(run.pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    result.max_rss_kb = usage.ru_maxrss;
    // A run killed by SIGTERM (15) gives 143.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

std::vector<std::string> with_faults(std::vector<std::string> env) {
    env.push_back(std::string("LD_PRELOAD=") + TELKA_FAULT_LIB);
    // AddressSanitizer otherwise refuses to start when a preloaded library comes before its
    // runtime.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return env;
}

std::map<std::string, long> read_counts(const std::string& path) {
    std::map<std::string, long> counts;
    std::istringstream in(read_file(path));
    std::string op;
    long n;
    while (in >> op >> n) counts[op] = n;
    return counts;
}

RunResult run_telka(const std::string& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::function<void()>& in_child) {
    return finish_telka(start_telka(cwd, args, env, in_child));
}

}  // namespace telka::testing
