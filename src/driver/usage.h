// What telka says of itself: the old program's usage lines, the synopsis that a command-line
// error ends with, --help and --version.
#pragma once

#include <string>

#include "support/console.h"

namespace telka {

// The old program's usage lines, which a run without files shows.
void usage_show(Console& console);

// The usage lines, then the options and what they mean: --help.
void usage_show_help(Console& console);

// The name and version, the copyright and the licence: --version.
std::string usage_version_text();

// The one-line synopsis shown with a command-line error, in the user's language.
const char* kSynopsis();

}  // namespace telka
