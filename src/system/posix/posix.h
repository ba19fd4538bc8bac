// What the POSIX platform's files (platform.cpp, signals.cpp, encoding.cpp, catalogue.cpp) give
// each other.
#pragma once

#include <string>

namespace telka::posix {

// The work file that a signal which ends the process removes first: `fd`, under `name` in the
// folder `folder` (a descriptor, or AT_FDCWD), and only while that name is still the file's.
void guard_on_signal(int folder, const std::string& name, int fd);
void unguard_on_signal(int fd);
// Holds back the signals that end the process (nested calls count).
void hold_signals(bool hold);
// The user's locale and telka's catalogue, looked up once, before the first text that they
// translate (telka's own or strerror's) is made, on whichever thread asks first.
void catalogue_ready();

}  // namespace telka::posix
