// The folder of a run as the calls take its names: a held folder and the prefix its paths are
// shown with, the names in it, and name lookup without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/platform.h"

namespace telka {

// A folder as the calls take its names: its handle, and the prefix its paths are shown with.
// Without a handle (kCurrentFolder, held 0) a name is the path itself, prefix included.
struct Folder {
    Handle handle = kCurrentFolder;
    std::string prefix;
    std::size_t held = 0;  // how much of the prefix the handle stands for (the rest goes before each name)

    Folder() = default;
    Folder(Handle h, std::string p, std::size_t held_part) : handle(h), prefix(std::move(p)), held(held_part) {}
    // a prefix alone: its names are taken from the current folder
    explicit Folder(std::string p) : prefix(std::move(p)) {}

    std::string name(std::string_view leaf) const { return prefix.substr(held) + std::string(leaf); }
    std::string path(std::string_view leaf) const { return prefix + std::string(leaf); }
};

// A name in the run's folder: the folder's handle, the name in it, and the path messages show.
struct FolderName {
    Handle folder = kCurrentFolder;
    std::string name;
    std::string path;
};

// The folder of the message file, opened at the run's start and held to its end: every name of
// the run is taken in it, so that a folder renamed meanwhile never sends a call to another.
class RunFolder {
public:
    // What a folder that cannot be opened does: end the run at once (status 1), or leave its
    // names paths from the current folder, whose calls fail as the folder did and say why in
    // their own words, until require() ends the run.
    enum class Unopened { ends_run, ends_at_require };
    // `path` is a file in the folder.
    RunFolder(Platform& platform, const std::string& path, Unopened unopened = Unopened::ends_run);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // A path in this folder (the prefix of the path given to the constructor, and a name).
    FolderName name(const std::string& path) const;
    // The folder as the calls take it, its names shown after `prefix`, which begins with this one's.
    Folder folder(const std::string& prefix) const;
    void require() const;

private:
    Platform& platform_;
    std::string prefix_;
    Handle h_ = kNoHandle;
    Status failure_;
};

// True when something (a dangling symbolic link included) has this name in the folder.
bool file_exists(Platform& platform, const Folder& folder, const std::string& leaf);

// The names in `folder`; false when it cannot be read.
bool file_list(Platform& platform, const Folder& folder, std::vector<std::string>& names, Status& st);

// Whether a look-up without regard to letter case also takes no account of blanks.
enum class Blanks { matter, ignored };

// The entry of `folder` (its name alone) whose name, upper-cased and, where blanks are ignored,
// without blanks, equals `wanted`; the alphabetically first of several; empty when there is none.
std::string file_find_nocase(Platform& platform, const Folder& folder, std::string_view wanted, Blanks blanks);

// A file looked for by its name, or failing that by the entry that file_find_nocase() finds, and
// with Find::and_open, opened for reading once found: its name is resolved once, and the run
// reads the file it holds.
struct FoundFile {
    std::string entry;     // its name in the folder: `leaf` when nothing else was found
    bool other = false;    // the entry is not `leaf`
    bool missing = false;  // nothing has its name
    Handle h = kNoHandle;  // the caller's to close
    Status failure;        // why it could not be opened
};
enum class Find { and_open, only };
FoundFile file_find_open(Platform& platform, const Folder& folder, const std::string& leaf, std::string_view wanted,
                         Blanks blanks, Find find = Find::and_open);

}  // namespace telka
