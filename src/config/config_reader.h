// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <string>
#include <vector>

#include "config/tables.h"
#include "support/console.h"
#include "support/platform.h"
#include "support/random.h"

namespace telka {

// The configuration file beside the message file: dir_prefix + "TELKA.CFG", or the entry of
// that folder whose name is TELKA.CFG in some other letter case.
std::string config_path(Platform& platform, const std::string& dir_prefix);

// A mistake in the profile that the reader passes over, but that changes what a run writes.
struct ConfigWarning {
    enum Kind {
        no_marker,      // no DEF_SIGN, or an empty marker line: blank body lines become signatures
        spoiled_board,  // a line where an entry header is due that is not one
        not_a_keyword,  // a line meant as a keyword, ignored
        dropped_line,   // a fourth line of a signature
        not_sjis,       // the file is UTF-8
    };
    Kind kind;
    int line;
    std::string text;  // "TELKA.CFG:LINE: warning: ..."
};

// Reads the profile named profile_name (upper-cased, as derived from the message file's name).
// A missing or malformed profile ends the run with a numbered message and status 2. With a
// console, configuration text in the messages is shown in its encoding; with `warnings`, the
// profile's mistakes are collected there.
SignatureTables config_load(Platform& platform, Random& rng, const std::string& dir_prefix,
                            const std::string& profile_name, const Console* console = nullptr,
                            std::vector<ConfigWarning>* warnings = nullptr);

}  // namespace telka
