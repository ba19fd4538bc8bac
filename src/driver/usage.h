// What telka says of itself: the old program's usage lines, the synopsis that a command-line
// error ends with, --help and --version.
#pragma once

#include <string>

#include "console/console.h"

namespace telka {

// The old program's usage lines, which a run without files shows.
void usage_show(Console& console);

// --help: the synopsis, a line of what telka does, the options and what they mean, the exit
// statuses.
void usage_show_help(Console& console);

// The name and version, the copyright and the licence: --version.
std::string usage_version_text();

// The one-line synopsis, "Usage: telka [OPTION]... FILE...", that --help begins with and a
// command-line error ends with, in the user's language.
const char* kSynopsis();

}  // namespace telka
