// File-system steps beyond the line reader and writer: name lookup without regard to letter
// case, and a file's bytes unchanged to standard output.
#pragma once

#include <string>
#include <string_view>

#include "support/platform.h"

namespace telka {

// True when something (a dangling symbolic link included) has this name.
bool file_exists(Platform& platform, const std::string& path);

// The path of the entry in the folder `dir_prefix` (empty: the current one) whose name,
// upper-cased and, with strip_blanks, without blanks, equals `wanted`; the alphabetically
// first of several; empty when there is none.
std::string file_find_nocase(Platform& platform, const std::string& dir_prefix, std::string_view wanted,
                             bool strip_blanks);

// Copies a file's bytes unchanged to standard output; as_utf8, a Shift-JIS text converted to
// UTF-8 for a terminal (the whole file at once: for small files).
void file_copy_to_stdout(Platform& platform, const std::string& path, bool as_utf8 = false);

}  // namespace telka
