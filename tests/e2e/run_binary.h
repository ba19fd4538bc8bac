// Runs the built telka binary in a folder and collects what it wrote and its exit status.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace telka::testing {

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;
    std::string err;
    long max_rss_kb = 0;    // the run's peak resident memory (0 when wait_stopped saw it end)
};

struct Started {
    int pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    int ended = -1;  // the wait status, once wait_stopped has seen it end
};

// env entries are "NAME=value" and are added to a minimal environment (LC_ALL=C unless given).
// in_child runs in the child just before exec (resource limits, signal dispositions).
RunResult run_telka(const std::string& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}, const std::function<void()>& in_child = {});

// The same in two steps, for a run that is stopped and resumed on the way.
Started start_telka(const std::string& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}, const std::function<void()>& in_child = {});
// True once the run has stopped (SIGSTOP); false when it ended instead.
bool wait_stopped(Started& run);
RunResult finish_telka(const Started& run);

// env for a run with the fault library preloaded (fault_inject.cpp says what it takes).
std::vector<std::string> with_faults(std::vector<std::string> env);
// The calls of each op that a run with TELKA_FAULT_COUNT=path made.
std::map<std::string, long> read_counts(const std::string& path);

}  // namespace telka::testing
