#include "rewrite/signature.h"

#include <string>

namespace telka {

namespace {

static_assert(SignatureTables::kSigns == SignatureTables::kEntries, "both sets share one emitter");

std::string prepared(const SignatureTables::Signature& signature) {
    std::string bytes;
    for (int line = 1; line <= SignatureTables::kLines; ++line) {
        const std::string& text = signature[static_cast<std::size_t>(line)];
        if (!signature_line_present(text)) continue;
        for (char c : text) {
            if (c == '\n') bytes += '\r';
            bytes += c;
        }
        bytes += "\r\n";
    }
    return bytes;
}

// k is 1..count for a count of 1 to 20, and 1 for a count of 0, so it always fits the table.
int emit(const PreparedSignatures::Board& board, LineWriter& out, Random& rng) {
    int k = rnd_pick(rng, static_cast<std::int16_t>(board.entry_count));
    out.write_bytes(board.entry[static_cast<std::size_t>(k)]);
    return k;
}

}  // namespace

PreparedSignatures msg_prepare_signatures(const SignatureTables& tables) {
    PreparedSignatures p;
    // most of the 462 places are empty: they stay so without a string made for each
    for (std::size_t k = 0; k < p.general.entry.size(); ++k)
        if (!signature_is_empty(tables.sign_table[k])) p.general.entry[k] = prepared(tables.sign_table[k]);
    p.general.entry_count = tables.sign_count;
    for (std::size_t b = 0; b < p.boards.size(); ++b) {
        PreparedSignatures::Board& board = p.boards[b];
        for (std::size_t k = 0; k < board.entry.size(); ++k)
            if (!signature_is_empty(tables.boards[b].entry[k])) board.entry[k] = prepared(tables.boards[b].entry[k]);
        board.entry_count = tables.boards[b].entry_count;
    }
    return p;
}

int msg_emit_board_signature(const PreparedSignatures& signatures, int board, LineWriter& out, Random& rng) {
    return emit(signatures.boards[static_cast<std::size_t>(board)], out, rng);
}

int msg_emit_general_signature(const PreparedSignatures& signatures, LineWriter& out, Random& rng) {
    return emit(signatures.general, out, rng);
}

}  // namespace telka
