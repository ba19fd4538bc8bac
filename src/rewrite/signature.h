// Writes a randomly chosen signature to the work file in place of a marker line.
#pragma once

#include "config/tables.h"
#include "support/channels.h"
#include "support/random.h"

namespace telka {

// Both draw exactly once, whatever the count, write the chosen signature's non-empty lines to
// `out`, and return the number drawn.
int msg_emit_board_signature(const SignatureTables& tables, int board, LineWriter& out, Random& rng);
int msg_emit_general_signature(const SignatureTables& tables, LineWriter& out, Random& rng);

}  // namespace telka
