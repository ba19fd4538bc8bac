// The scan written the plain way, a byte string in and a byte string out, one line at a time
// with no fast path: what the fast scan is checked against, in tests and a fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/tables.h"
#include "files/buffer_tuning.h"
#include "text/random.h"

namespace telka::reference {

struct Marker {
    std::uint64_t line = 0;
    int board = 0;
    int entry = 0;
    bool empty = false;
    bool operator==(const Marker&) const = default;
};

struct Result {
    bool refused = false;  // the run ends with status 2; `out` is then of no account
    std::string out;
    std::uint64_t messages_followed = 0;
    std::uint64_t markers_replaced = 0;
    std::uint64_t messages_excluded = 0;
    std::vector<Marker> markers;
};

// The whole message file's bytes; `rng` is drawn from as the real scan draws.
Result scan(const SignatureTables& tables, std::string_view file, Random& rng);

// msg_scan itself on the same bytes, read and written through buffers as `tuning` sizes them.
Result real_scan(const SignatureTables& tables, std::string_view file, Random& rng, const BufferTuning& tuning);

// Empty when the two agree: both refuse the file, or both write the same bytes, make the
// same replacements and leave the generator in the same state; otherwise what differs.
std::string difference(const Result& want, Random want_rng, const Result& got, Random got_rng);

}  // namespace telka::reference
