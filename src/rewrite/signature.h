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
    // One set that a signature is drawn from, as SignatureTables::Board holds it; its name is
    // the tables'.
    struct Board {
        Entries entry;        // 0..20
        int entry_count = 0;  // what the draw is given
    };
    Board general;
    std::array<Board, SignatureTables::kBoards + 1> boards;  // 1..20
    // The set that board `board` draws from: the general one for 0.
    const Board& of(int board) const { return board ? boards[static_cast<std::size_t>(board)] : general; }
};

// Each present line with CR LF after it (an LF inside it becomes CR LF too); an absent line
// gives nothing.
PreparedSignatures msg_prepare_signatures(const SignatureTables& tables);

// Both draw exactly once, whatever the count, write the chosen signature's non-empty lines to
// `out`, and return the number drawn.
int msg_emit_board_signature(const PreparedSignatures& signatures, int board, LineWriter& out, Random& rng);
int msg_emit_general_signature(const PreparedSignatures& signatures, LineWriter& out, Random& rng);

}  // namespace telka
