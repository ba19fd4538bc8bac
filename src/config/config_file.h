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
#include "files/line_reader.h"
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

// TELKA.CFG as a run finds it in the message file's folder: its name looked up once (TELKA.CFG,
// or the entry of that folder whose name is TELKA.CFG in some other letter case) and the file
// opened by it, which every pass over it reads from its start. One that could not be opened
// ends the reading in the words of its open.
class ConfigFile {
public:
    ConfigFile(Platform& platform, const Folder& folder);
    ConfigFile(ConfigFile&& o) noexcept;
    ConfigFile& operator=(ConfigFile&&) = delete;
    ConfigFile(const ConfigFile&) = delete;
    ~ConfigFile();

    Platform& platform() const { return *platform_; }
    const Folder& folder() const { return folder_; }
    // its name as messages show it
    const std::string& path() const { return path_; }
    // Its lines from the start of the file held (a reader that leaves it open).
    LineReader lines(const BufferTuning& tuning = {});
    // Lets go of the file once all that is needed of it is read: on Windows no other program
    // may write a file held open.
    void release();

private:
    Platform* platform_;
    Folder folder_;
    std::string path_;
    Handle h_ = kNoHandle;
    Status failure_;
    bool read_ = false;  // a pass has read from it
};

// The owner of the message file, whose TELKA.CFG is read in a folder that others may write:
// asked only there, and only of a TELKA.CFG that is neither the running user's nor root's.
// Empty, or none: no such owner.
using OwnerQuery = std::function<std::optional<std::uint32_t>()>;

// TELKA.CFG's lines, for the profile to be read from them. A first pass judges its encoding (as
// `reading` says), and sets `utf8`, and `either_way` when it reads as well as UTF-8 as
// Shift-JIS; then the file is read again from its start, and must be as the first pass read it.
// The refusals of its text end the run; so does a TELKA.CFG in a folder that others may write
// (group- or world-writable, as /tmp) that belongs to none of the running user, the message
// file's owner and root, since anyone could have put it there (status 2). A neighbour whose name
// differs only in letter case is added to `found`. `judged`: the file the first pass read.
ConfigLines config_open(ConfigFile& file, Random& rng, const ConfigReading& reading, bool& utf8, bool& either_way,
                        std::vector<Warning>& found, const OwnerQuery& message_owner = {},
                        FileIdentity* judged = nullptr);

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
