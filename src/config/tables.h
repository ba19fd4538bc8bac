// One profile of TELKA.CFG as the scanner uses it. Every dimension is numbered from 1; element 0
// exists so that numbers index directly, and is never used except entry 0 of a board, which
// can be stored but is never drawn.
#pragma once

#include <array>
#include <string>

namespace telka {

struct SignatureTables {
    static constexpr int kSigns = 20;
    static constexpr int kBoards = 20;
    static constexpr int kEntries = 20;
    static constexpr int kExcludes = 10;
    static constexpr int kLines = 3;

    using Signature = std::array<std::string, kLines + 1>;  // lines 1..3; empty means absent

    std::string marker_line;                           // compared exactly, letter case included
    std::array<Signature, kSigns + 1> sign_table;      // general signatures 1..20
    int sign_count = 0;                                // number of the last SIGN_nn block read
    struct Board {
        std::string name;                          // as written
        std::array<Signature, kEntries + 1> entry;  // 0..20
        int entry_count = 0;                       // number of the board's last entry header
        bool operator==(const Board&) const = default;
    };
    std::array<Board, kBoards + 1> boards;             // 1..20
    int board_count = 0;                               // number of the last BOARD_nn block read
    std::array<std::string, kExcludes + 1> exclude_list;  // upper-cased
    int exclude_count = 0;                             // number of the last LINE_nn block read
};

// A signature line that is empty once its trailing blanks are gone counts as absent.
inline bool signature_line_present(const std::string& line) {
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        if (static_cast<unsigned char>(*it) > 0x20) return true;
    return false;
}

// True when the signature has no line to write.
inline bool signature_is_empty(const SignatureTables::Signature& signature) {
    for (int line = 1; line <= SignatureTables::kLines; ++line)
        if (signature_line_present(signature[static_cast<std::size_t>(line)])) return false;
    return true;
}

}  // namespace telka
