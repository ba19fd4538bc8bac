// A file's bytes unchanged to standard output, beyond the line reader and writer.
#pragma once

#include <string>

#include "system/platform.h"

namespace telka {

// How a file's bytes reach standard output.
struct StdoutCopy {
    // A Shift-JIS text as a terminal is shown it (preview_writer.h; the whole file at once: for
    // small files), in UTF-8 when utf8; else the bytes unchanged.
    bool to_terminal = false;
    bool utf8 = false;
};

// Copies a file to standard output, as `copy` says. `name` is in `folder`, `path` the file's
// name in messages.
void file_copy_to_stdout(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                         const StdoutCopy& copy = {});

}  // namespace telka
