// The one way out for what goes wrong without ending a run: each warning is a line for
// standard error, handed over as it is found; the run decides whether and when to show it.
#pragma once

#include <string>

namespace telka {

struct Warning {
    // What it is about: `file`, the work file or the replacement, always shown at once; the
    // others are the mistakes in TELKA.CFG that its reader passes over (ConfigWarning).
    using Kind = int;
    static constexpr Kind file = 0;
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
