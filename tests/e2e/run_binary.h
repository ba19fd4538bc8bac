// Runs the built telka binary in a folder and collects what it wrote and its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace telka::testing {

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// env entries are "NAME=value" and are added to a minimal environment (LC_ALL=C unless given).
// in_child runs in the child just before exec (resource limits, signal dispositions).
RunResult run_telka(const std::string& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}, const std::function<void()>& in_child = {});

}  // namespace telka::testing
