// The one pass over the message file: every line is copied, trailing-trimmed, to the output,
// and marker lines inside the bodies of followed messages become signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/tables.h"
#include "rewrite/deck.h"
#include "rewrite/near_marker.h"
#include "files/line_reader.h"
#include "files/line_writer.h"
#include "text/random.h"

namespace telka {

struct Replacement {
    std::uint64_t line = 0;   // the marker's line in the message file
    std::string_view target;  // valid while the sink is called
    int board = 0;            // 0: a general signature
    int entry = 0;
    bool empty = false;       // the signature had no line to write
    std::string_view first_line;  // of the signature written, as written; valid while the sink is called
    int dealt = 0;            // with decks: which card of its round, 0 without
    int round = 0;            // of how many
};

struct ScanCounts {
    std::uint64_t messages_followed = 0;
    std::uint64_t markers_replaced = 0;
    std::uint64_t markers_general = 0;  // of them, those that took a general signature
    std::uint64_t messages_excluded = 0;
    std::uint64_t markers_empty = 0;     // replaced by a signature without a line: deleted
    std::uint64_t first_empty_line = 0;  // the first of them, 0 for none
    std::uint64_t near_misses = 0;       // body lines that are the marker but for its form
    // for each of the boards watched, the markers of its messages that took general signatures
    std::vector<std::uint64_t> watched_general;
};

// Names looked for in the board fields of the command lines, whatever the tables say: seen[i]
// is set once a command line's field, upper-cased, is names[i] (upper-cased).
struct NameProbe {
    std::vector<std::string> names;
    std::vector<bool> seen;
};

// Told of each replaced marker as the scan goes, so that nothing piles up.
using ReplacementSink = std::function<void(const Replacement&)>;
// Told of each body line that is the marker but for its form (NearMarker), left as it is.
using NearMissSink = std::function<void(const NearMiss&)>;

// Reads every line of `in` and writes the new text to `out`; neither is closed. A body without
// its end line, a byte-order mark or text after a Ctrl-Z ends the run with status 2. With
// `decks` (--spread) the signatures are dealt from them instead of picked; with `near`, body
// lines that are almost the marker are told there; the markers of messages to the `watched`
// boards (upper-cased) that took general signatures are counted; with `probe`, its names are
// looked for.
ScanCounts msg_scan(const SignatureTables& tables, LineReader& in, LineWriter& out, Random& rng,
                    const ReplacementSink& sink = {}, RunDecks::ForFile* decks = nullptr,
                    const NearMissSink& near = {}, const std::vector<std::string>& watched = {},
                    NameProbe* probe = nullptr);

// The marker lines that `in` holds, read to its end: of a file that is left alone.
std::uint64_t msg_count_markers(const SignatureTables& tables, LineReader& in);

}  // namespace telka
