// The program's entry: banner, command line, names, then configuration, scan and write-back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/buffer_tuning.h"
#include "console/console.h"
#include "system/platform.h"

namespace telka {

class CommitQueue;

// What a run works through: the system (or a test's stand-in) and the console, which the run
// attaches to that platform.
struct RunContext {
    Platform& platform;
    Console& console;
    BufferTuning tuning = {};  // a test's or fuzz target's small buffers and short reads
    bool output_closed = false;  // standard output was closed when the program began
    bool posixly_correct = false;  // POSIXLY_CORRECT is set: options end at the first operand
    CommitQueue* commits = nullptr;  // where a rewritten file's commit waits while the next is written
};

// Returns the exit status; a fatal ending is thrown as Fatal and reported by run_guarded.
int run_main(int argc, const char* const* argv, const RunContext& run);

// run_main with its fatal endings reported on the console; what main calls.
int run_guarded(int argc, const char* const* argv, const RunContext& run);

// "HH:MM:SS" of the local time, as the platform tells it.
std::string run_clock_text(Platform& platform);

// The default seed: the minutes and seconds of an "HH:MM:SS" text side by side, 0 to 5959.
std::uint16_t run_clock_seed(std::string_view time_text);

}  // namespace telka
