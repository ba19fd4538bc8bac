// The one pass over the message file: every line is copied, trailing-trimmed, to the output,
// and marker lines inside the bodies of followed messages become signatures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/tables.h"
#include "support/work_file.h"

namespace telka {

struct ScanOutput {
    std::string name;         // a path, or a device name ("NUL:", "SCRN:")
    bool work_file = true;    // a fresh work file, created exclusively and locked
};

struct Replacement {
    std::uint64_t line = 0;   // the marker's line in the message file
    std::string target;
    int board = 0;            // 0: a general signature
    int entry = 0;
    bool empty = false;       // the signature had no line to write
};

struct ScanReport {
    bool short_file = false;  // under 256 bytes: left alone, nothing written
    std::uint64_t messages_followed = 0;
    std::uint64_t markers_replaced = 0;
    std::uint64_t messages_excluded = 0;
    std::vector<Replacement> replacements;  // filled only when asked for
    WorkFile work_file;       // the complete work file, removed unless the caller installs it
    FileIdentity message;     // the message file as it was read
};

// Reads message_path on channel 1 and writes to `output` on channel 2; both are closed when it
// returns. A body without its end line ends the run with status 2.
ScanReport msg_scan(const SignatureTables& tables, const std::string& message_path, const ScanOutput& output,
                    bool record_replacements);

}  // namespace telka
