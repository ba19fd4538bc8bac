// Writes a randomly chosen signature to the work file in place of a marker line.
#pragma once

#include "config/tables.h"

namespace telka {

// Both draw exactly once, whatever the count, write the chosen signature's non-empty lines to
// channel 2, and return the number drawn.
int msg_emit_board_signature(const SignatureTables& tables, int board);
int msg_emit_general_signature(const SignatureTables& tables);

}  // namespace telka
