// The program's entry: banner, command line, names, then configuration, scan and write-back.
#pragma once

#include "support/console.h"

namespace telka {

// Returns the exit status; a fatal ending is thrown as Fatal and reported by run_guarded.
int run_main(int argc, const char* const* argv, Console& console);

// run_main with its fatal endings reported on the console; what main calls.
int run_guarded(int argc, const char* const* argv, Console& console);

void run_show_usage(const Console& console);

}  // namespace telka
