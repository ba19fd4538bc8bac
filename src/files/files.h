// A file's bytes unchanged to standard output, beyond the line reader and writer.
#pragma once

#include <string>

#include "system/platform.h"

namespace telka {

// Copies a file's bytes unchanged to standard output; to_terminal, a Shift-JIS text as a
// terminal is shown it, in UTF-8 when utf8 (preview_writer.h; the whole file at once: for small
// files). `name` is in `folder`, `path` the file's name in messages.
void file_copy_to_stdout(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                         bool to_terminal = false, bool utf8 = false);

}  // namespace telka
