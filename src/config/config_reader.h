// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <functional>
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

// A board whose block a slip lost: its messages take the general signatures, or another
// board's.
struct LostBoard {
    std::string name;  // upper-cased, as a message's board is compared
    int line = 0;      // the slip's line
    std::string what;  // what became of it ("board CHAT was read as line 3 of entry 03 of BOARD_01")
};

// What reading TELKA.CFG gave.
struct ConfigRead {
    std::string path;                     // the file read
    ConfigReading reading;                // given: how to read it, if not as its bytes say
    bool either_way = false;              // it reads as well as UTF-8 as Shift-JIS: `utf8` is a guess
    bool utf8 = false;                    // it was UTF-8 text, read as the Shift-JIS it stands for
    int profile_line = 0;                 // the line that begins the profile; 0: none was found
    std::string no_profile;               // the file holds no such profile: why, in whole lines; else empty
    SignatureTables tables;               // on a failure, what was read before it
    std::vector<LostBoard> lost_boards;   // in the order of their lines
};

// Reads the profile named profile_name (upper-cased, as derived from the message file's name)
// into `into`. A missing profile is told in into.no_profile, for the caller to weigh; a
// malformed one ends the run with a numbered message and status 2; a file in two encodings, or UTF-8 text that Shift-JIS cannot hold, with status 2. With a
// console, configuration text in the messages is shown in its encoding; with `warnings`, the
// profile's mistakes are told there in the order of their lines once the profile is read, or
// once it has failed to load (those found before the failure). `message_owner`: as config_open
// takes it.
void config_read(Platform& platform, Random& rng, const Folder& folder, const std::string& profile_name,
                 ConfigRead& into, const Console* console = nullptr, Warnings* warnings = nullptr,
                 const OwnerQuery& message_owner = {});

// Every profile of TELKA.CFG as its lines lay it out (its name at the file's start or after a
// profile's END), each read into tables for `each`, with nothing told and no draw made. False
// when the file could not be read to its end (it cannot be opened, a profile is malformed): then
// `each` has not seen them all.
bool config_each_profile(Platform& platform, const Folder& folder, const std::string& path, const ConfigReading& reading,
                         const std::function<void(const SignatureTables&)>& each);

// A profile's name in TELKA.CFG, upper-cased as it is looked for, and the line it stands on.
struct ProfileName {
    std::string name;
    int line = 0;
};

// The profiles of the TELKA.CFG of `folder` (whose path is set in `path`), in the order of the
// file; its refusals end the run as a reading for a run does.
std::vector<ProfileName> config_profiles(Platform& platform, const Folder& folder, std::string& path,
                                         const Console* console = nullptr);

// The ending of a run for a missing profile: the numbered message, status 2.
Fatal missing_profile(const ConfigRead& read);

// The same, for callers that want the tables (and the warnings) only: a missing profile ends
// the run as missing_profile() does.
SignatureTables config_load(Platform& platform, Random& rng, const Folder& folder,
                            const std::string& profile_name, const Console* console = nullptr,
                            Warnings* warnings = nullptr);

}  // namespace telka
