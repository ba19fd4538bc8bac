// The mistakes in TELKA.CFG that its reader passes over, told as warnings of these kinds.
#pragma once

#include "console/warnings.h"

namespace telka {

struct ConfigWarning {
    enum Kind : Warning::Kind {
        no_marker = Warning::file + 1,  // no DEF_SIGN, or an empty marker line: blank body lines become signatures
        spoiled_board,    // a line where an entry header is due that is not one
        not_a_keyword,    // a line meant as a keyword, ignored
        dropped_line,     // a fourth line of a signature
        keyword_as_line,  // a keyword or entry header read as a signature line: its block has no end
        no_general,       // no general signature with a line: a marker that falls back to them goes
        blank_in_name,    // a board name that begins or ends with a blank
        config_names,     // TELKA.CFG under two names that differ only in letter case
        long_line,        // a line longer than a profile can use, of which only the start is kept
        entry_zero,       // an entry 00, never drawn
    };
};

}  // namespace telka
