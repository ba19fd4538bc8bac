#include "rewrite/signature.h"

#include <string>


namespace telka {

namespace {

static_assert(SignatureTables::kSigns == SignatureTables::kEntries, "both sets share one emitter");

// k is 1..count for a count of 1 to 20, and 1 for a count of 0, so it always fits the table.
int emit(const std::array<SignatureTables::Signature, SignatureTables::kEntries + 1>& table, int count,
         LineWriter& out, Random& rng) {
    int k = rnd_pick(rng, static_cast<std::int16_t>(count));
    for (int line = 1; line <= SignatureTables::kLines; ++line) {
        const std::string& text = table[static_cast<std::size_t>(k)][static_cast<std::size_t>(line)];
        if (signature_line_present(text)) chan_write_line(out, text);
    }
    return k;
}

}  // namespace

int msg_emit_board_signature(const SignatureTables& tables, int board, LineWriter& out, Random& rng) {
    const auto& b = static_cast<std::size_t>(board);
    return emit(tables.board_table[b], tables.board_entry_count[b], out, rng);
}

int msg_emit_general_signature(const SignatureTables& tables, LineWriter& out, Random& rng) {
    return emit(tables.sign_table, tables.sign_count, out, rng);
}

}  // namespace telka
