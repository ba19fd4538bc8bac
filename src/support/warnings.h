// The one way out for what goes wrong without ending a run: each warning is a line for
// standard error, handed over as it is found; the run decides whether and when to show it.
#pragma once

#include <string>

namespace telka {

struct Warning {
    enum Kind {
        file,           // of the work file or the replacement: always shown, at once
        // mistakes in TELKA.CFG that the reader passes over:
        no_marker,      // no DEF_SIGN, or an empty marker line: blank body lines become signatures
        spoiled_board,  // a line where an entry header is due that is not one
        not_a_keyword,  // a line meant as a keyword, ignored
        dropped_line,     // a fourth line of a signature
        keyword_as_line,  // a keyword or entry header read as a signature line: its block has no end
        no_general,       // no general signature with a line: a marker that falls back to them goes
        blank_in_name,    // a board name that begins or ends with a blank
        config_names,     // TELKA.CFG under two names that differ only in letter case
    };
    Kind kind = file;
    int line = 0;      // the line of TELKA.CFG it is about, for those (0: the file as a whole)
    std::string text;  // the whole line, without its end ("TELKA.CFG:12: warning: ...")
};

class Warnings {
public:
    virtual ~Warnings() = default;
    // Never throws: a work file that cannot be removed is told while a failure unwinds.
    virtual void add(Warning warning) noexcept = 0;
};

}  // namespace telka
