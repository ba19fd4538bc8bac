// The one pass over the message file: every line is copied, trailing-trimmed, to the output,
// and marker lines inside the bodies of followed messages become signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/tables.h"
#include "support/channels.h"
#include "support/random.h"
#include "support/work_file.h"

namespace telka {

struct ScanOutput {
    std::string name;         // a path, or a device name ("NUL:", "SCRN:")
    bool work_file = true;    // a fresh work file, created exclusively and locked
};

struct Replacement {
    std::uint64_t line = 0;   // the marker's line in the message file
    std::string_view target;  // valid while the sink is called
    int board = 0;            // 0: a general signature
    int entry = 0;
    bool empty = false;       // the signature had no line to write
};

struct ScanReport {
    bool short_file = false;  // under 256 bytes: left alone, nothing written
    std::uint64_t short_file_markers = 0;  // the marker lines such a file holds
    std::uint64_t messages_followed = 0;
    std::uint64_t markers_replaced = 0;
    std::uint64_t messages_excluded = 0;
    WorkFile work_file;       // the complete work file, removed unless the caller installs it
    FileIdentity message;     // the message file as it was read
};

// Told of each replaced marker as the scan goes, so that nothing piles up.
using ReplacementSink = std::function<void(const Replacement&)>;

// Reads message_path and writes to `output`; both are closed when it returns. A body without
// its end line ends the run with status 2.
ScanReport msg_scan(Platform& platform, Random& rng, const SignatureTables& tables, const std::string& message_path,
                    const ScanOutput& output, const ReplacementSink& sink = {}, const ChannelTuning& tuning = {});

}  // namespace telka
