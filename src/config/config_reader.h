// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_warnings.h"
#include "config/tables.h"
#include "support/console.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/warnings.h"

namespace telka {

// What reading TELKA.CFG gave.
struct ConfigRead {
    std::string path;                     // the file read
    ConfigReading reading;                // given: how to read it, if not as its bytes say
    bool either_way = false;              // it reads as well as UTF-8 as Shift-JIS: `utf8` is a guess
    bool utf8 = false;                    // it was UTF-8 text, read as the Shift-JIS it stands for
    int profile_line = 0;                 // the line that begins the profile; 0: none was found
    std::string no_profile;               // the file holds no such profile: why, in whole lines; else empty
    SignatureTables tables;               // on a failure, what was read before it
};

// Reads the profile named profile_name (upper-cased, as derived from the message file's name)
// into `into`. A missing profile is told in into.no_profile, for the caller to weigh; a
// malformed one ends the run with a numbered message and status 2; a file in two encodings, or UTF-8 text that Shift-JIS cannot hold, with status 2. With a
// console, configuration text in the messages is shown in its encoding; with `warnings`, the
// profile's mistakes are told there in the order of their lines once the profile is read, or
// once it has failed to load (those found before the failure).
void config_read(Platform& platform, Random& rng, const Folder& folder, const std::string& profile_name,
                 ConfigRead& into, const Console* console = nullptr, Warnings* warnings = nullptr);

// The ending of a run for a missing profile: the numbered message, status 2.
Fatal missing_profile(const ConfigRead& read);

// The same, for callers that want the tables (and the warnings) only: a missing profile ends
// the run as missing_profile() does.
SignatureTables config_load(Platform& platform, Random& rng, const Folder& folder,
                            const std::string& profile_name, const Console* console = nullptr,
                            Warnings* warnings = nullptr);

}  // namespace telka
