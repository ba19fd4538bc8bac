// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_warnings.h"
#include "config/tables.h"
#include "console/console.h"
#include "console/fatal.h"
#include "files/folder.h"
#include "system/platform.h"
#include "text/random.h"
#include "console/warnings.h"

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

// What a run has read of one folder's TELKA.CFG, kept for the run's next files in that folder:
// the file's encoding, and where each profile that they name begins, so that a run's cost grows
// with its files and not with their square. It is used only while the file opened is provably
// the one read (the same file, size and times); never where the times are whole seconds or the
// file system may cache a file's identity, which then only the content would tell.
struct ConfigMemo {
    // `profiles`: the profile of every file of the run in this folder (of two or more; with
    // fewer, nothing is kept).
    explicit ConfigMemo(const std::vector<std::string>& profiles)
        : wanted(profiles.begin(), profiles.end()), used(profiles.size() > 1), files(profiles.size()) {}

    // Where a profile's name stands: its line, the byte after that line, and whether the line
    // is the file's last.
    struct Place {
        int line = 0;
        std::uint64_t offset = 0;
        bool last = false;
    };

    std::set<std::string> wanted;
    bool used;
    std::size_t files;  // of the run in this folder
    bool known = false;  // what follows is of the file `read`
    FileIdentity read;
    bool utf8 = false;
    bool either_way = false;
    ConfigReading reading;  // as it was read: another reading of it cannot use the rest
    std::map<std::string, Place> places;  // of the wanted names found, the first line of each
    std::vector<std::string> listed;      // the profiles a missing one is told with, and how many more
    std::uint64_t more = 0;
    bool names_known = false;        // the names of TELKA.CFG in the folder `folder`, in any letter case
    FileIdentity folder;
    std::vector<std::string> names;
    // Where the system tells of every name made, removed or renamed in the folder from before it
    // was listed: the run's own work files do not count, which change the folder's times. Only
    // for a large folder and many files: giving a watch back may take milliseconds.
    Platform* watcher = nullptr;
    int watch = kNoWatch;
    std::size_t entries = 0;  // in the folder as last listed

    ConfigMemo(ConfigMemo&& o) noexcept
        : wanted(std::move(o.wanted)), used(o.used), files(o.files), known(o.known), read(o.read), utf8(o.utf8),
          places(std::move(o.places)), listed(std::move(o.listed)), more(o.more),
          names_known(o.names_known), folder(o.folder), names(std::move(o.names)), watcher(o.watcher), watch(o.watch),
          entries(o.entries) {
        o.watch = kNoWatch;
    }
    ConfigMemo& operator=(ConfigMemo&&) = delete;
    ~ConfigMemo() {
        if (watch != kNoWatch) watcher->unwatch(watch);
    }
};

// Reads the profile named profile_name (upper-cased, as derived from the message file's name)
// from TELKA.CFG as the run opened it (`file`; each pass reads it from its start) into `into`.
// A missing profile is told in into.no_profile, for the caller to weigh; a malformed one ends
// the run with a numbered message and status 2; a file in two encodings, or UTF-8 text that
// Shift-JIS cannot hold, with status 2. With a console, configuration text in the messages is shown in its encoding; with `warnings`, the
// profile's mistakes are told there in the order of their lines once the profile is read, or
// once it has failed to load (those found before the failure). `message_owner`: as config_open
// takes it. With `memo`, what an earlier file of the run read of the same TELKA.CFG is used
// while it is the same file, and kept for later ones.
void config_read(ConfigFile& file, Random& rng, const std::string& profile_name, ConfigRead& into,
                 const Console* console = nullptr, Warnings* warnings = nullptr, const OwnerQuery& message_owner = {},
                 ConfigMemo* memo = nullptr);

// Every profile of TELKA.CFG as its lines lay it out (its name at the file's start or after a
// profile's END), each read into tables for `each`, with nothing told and no draw made. False
// when the file could not be read to its end (it cannot be opened, a profile is malformed): then
// `each` has not seen them all.
bool config_each_profile(ConfigFile& file, const ConfigReading& reading,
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
