// What the POSIX platform's files (platform.cpp, signals.cpp, encoding.cpp, catalogue.cpp) give
// each other.
#pragma once

#include <string>

namespace telka::posix {

// The work file that a signal which ends the process removes first: `fd`, under `name` in the
// folder `folder` (a descriptor, or AT_FDCWD), and only while that name is still the file's.
void guard_on_signal(int folder, const std::string& name, int fd);
void unguard_on_signal(int fd);
// From now on that signal leaves it, and writes `said` to standard error.
void leave_on_signal(int fd, const std::string& said);
// Holds back the signals that end the process (nested calls count).
void hold_signals(bool hold);

}  // namespace telka::posix
