// Puts the complete work file in place of the message file in one atomic step.
#pragma once

#include <string>

#include "support/files.h"

namespace telka {

// The work file takes the message file's permission bits and replaces it by rename; the
// folder is then synced. A read-only or symbolically linked message file is not replaced.
// Returns the exit status of a complete run.
int run_write_back(const std::string& message_path, WorkFileGuard& work_file, const std::string& work_path,
                   const std::string& dir_prefix);

}  // namespace telka
