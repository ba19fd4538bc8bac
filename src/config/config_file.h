// TELKA.CFG as a file in the message file's folder: which entry of the folder it is, its two
// passes (the encoding judged over the whole file, then its lines), and the entries beside it
// whose names differ from it only in letter case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_text.h"
#include "files/folder.h"
#include "system/platform.h"
#include "text/random.h"
#include "console/warnings.h"

namespace telka {

// How TELKA.CFG is to be read: as its bytes say, or as Shift-JIS whatever they look like (but
// for a byte-order mark), or as UTF-8 where it reads as well either way.
struct ConfigReading {
    bool as_shift_jis = false;
    bool as_utf8 = false;
};

// The name of the configuration file in the message file's folder: TELKA.CFG, or the entry of
// that folder whose name is TELKA.CFG in some other letter case.
std::string config_name(Platform& platform, const Folder& folder);

// The owner of the message file, whose TELKA.CFG is read in a folder that others may write:
// asked only there, and only of a TELKA.CFG that is neither the running user's nor root's.
// Empty, or none: no such owner.
using OwnerQuery = std::function<std::optional<std::uint32_t>()>;

// Opens TELKA.CFG (`path`, named by config_name in `folder`) for the profile to be read from its
// lines. A first pass judges its encoding (as `reading` says), and sets `utf8`, and `either_way`
// when it reads as well as UTF-8 as Shift-JIS; then the file is opened again, and must be the
// one the first pass read. The refusals of its text end the run; so does a TELKA.CFG in a folder
// that others may write (group- or world-writable, as /tmp) that belongs to none of the running
// user, the message file's owner and root, since anyone could have put it there (status 2). A
// neighbour whose name differs only in letter case is added to `found`. `judged`: the file the
// first pass read.
ConfigLines config_open(Platform& platform, Random& rng, const Folder& folder, const std::string& path,
                        const ConfigReading& reading, bool& utf8, bool& either_way, std::vector<Warning>& found,
                        const OwnerQuery& message_owner = {}, FileIdentity* judged = nullptr);

// The refusal of config_open for the TELKA.CFG `cfg`, opened as `path` in `folder`.
void config_refuse_foreign(Platform& platform, const Folder& folder, const std::string& path, const FileIdentity& cfg,
                           const OwnerQuery& message_owner);

// The entries of `folder` whose names are TELKA.CFG in some letter case; false when it cannot
// be listed. Of two or more, config_open adds to `found` what config_names_warning() does: that
// the file read (`path`) is one of them.
// `entries`, if given, is set to how many names the folder holds.
bool config_names_in(Platform& platform, const Folder& folder, std::vector<std::string>& names,
                     std::size_t* entries = nullptr);
void config_names_warning(const Folder& folder, const std::string& path, const std::vector<std::string>& names,
                          std::vector<Warning>& found);

}  // namespace telka
