// File-system steps beyond the line reader and writer: name lookup without regard to letter
// case, and a file's bytes unchanged to standard output.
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
    Folder(std::string p) : prefix(std::move(p)) {}
    Folder(const char* p) : prefix(p) {}

    std::string name(std::string_view leaf) const { return prefix.substr(held) + std::string(leaf); }
    std::string path(std::string_view leaf) const { return prefix + std::string(leaf); }
};

// True when something (a dangling symbolic link included) has this name in the folder.
bool file_exists(Platform& platform, const Folder& folder, const std::string& leaf);

// The names in `folder`; false when it cannot be read.
bool file_list(Platform& platform, const Folder& folder, std::vector<std::string>& names, Status& st);

// The entry of `folder` (its name alone) whose name, upper-cased and, with strip_blanks, without
// blanks, equals `wanted`; the alphabetically first of several; empty when there is none.
std::string file_find_nocase(Platform& platform, const Folder& folder, std::string_view wanted, bool strip_blanks);

// A file looked for by its name, or failing that by the entry that file_find_nocase() finds, and
// with `open`, opened for reading once found: its name is resolved once, and the run reads the
// file it holds.
struct FoundFile {
    std::string entry;     // its name in the folder: `leaf` when nothing else was found
    bool other = false;    // the entry is not `leaf`
    bool missing = false;  // nothing has its name
    Handle h = kNoHandle;  // the caller's to close
    Status failure;        // why it could not be opened
};
FoundFile file_find_open(Platform& platform, const Folder& folder, const std::string& leaf, std::string_view wanted,
                         bool strip_blanks, bool open = true);

// Copies a file's bytes unchanged to standard output; to_terminal, a Shift-JIS text as a
// terminal is shown it, in UTF-8 when utf8 (preview_writer.h; the whole file at once: for small
// files). `name` is in `folder`, `path` the file's name in messages.
void file_copy_to_stdout(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                         bool to_terminal = false, bool utf8 = false);

}  // namespace telka
