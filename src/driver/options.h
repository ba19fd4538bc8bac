// The command line, parsed in one place. Options may stand before or after the file name;
// "--" ends them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/usage.h"  // kSynopsis, which a command-line error ends with
#include "text/wildcards.h"  // TypedArgument

namespace telka {

struct Options {
    std::vector<std::string> files;  // the operands, in order
    std::optional<std::uint16_t> seed;
    bool dry_run = false;
    bool check = false;
    bool list = false;  // name the profiles of TELKA.CFG
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool spread = false;  // deal each table's signatures like a deck
    bool keep_decks = false;  // --spread=keep: and the decks go on from one run to the next
    bool assume_shift_jis = false;  // the message files are Shift-JIS, whatever they look like
};

// A bad command line ends the run with status 2, its message ending with a pointer to --help.
// Long options may be shortened to any beginning no other has, as getopt_long allows. With
// `posixly_correct` (POSIXLY_CORRECT set) the first operand ends the options, as getopt does.
Options parse_options(int argc, const char* const* argv, bool posixly_correct = false);

// Windows, where telka expands the wildcards itself (text/wildcards.h): the program's name
// and the options, which begin with "-" up to "--", stay as typed.
void leave_options_unexpanded(std::vector<TypedArgument>& typed);

}  // namespace telka
