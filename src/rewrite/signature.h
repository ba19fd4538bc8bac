// Writes a randomly chosen signature to the work file in place of a marker line.
#pragma once

#include <array>
#include <string>

#include "config/tables.h"
#include "files/line_writer.h"
#include "text/random.h"

namespace telka {

// Every signature of a profile as the bytes its lines become in the work file, made once for
// a run, so that a marker costs one draw and one copy.
struct PreparedSignatures {
    using Entries = std::array<std::string, SignatureTables::kEntries + 1>;
    Entries general;                                         // 1..20
    int general_count = 0;
    std::array<Entries, SignatureTables::kBoards + 1> board;  // [board][entry 0..20]
    std::array<int, SignatureTables::kBoards + 1> board_count{};
};

// Each present line with CR LF after it (an LF inside it becomes CR LF too); an absent line
// gives nothing.
PreparedSignatures msg_prepare_signatures(const SignatureTables& tables);

// Both draw exactly once, whatever the count, write the chosen signature's non-empty lines to
// `out`, and return the number drawn.
int msg_emit_board_signature(const PreparedSignatures& signatures, int board, LineWriter& out, Random& rng);
int msg_emit_general_signature(const PreparedSignatures& signatures, LineWriter& out, Random& rng);

}  // namespace telka
