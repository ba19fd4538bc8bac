// Puts the complete work file in place of the message file in one atomic step.
#pragma once

#include <string>
#include <vector>

#include "support/work_file.h"

namespace telka {

// The work file takes the message file's owner, group, attributes and mode and replaces it by
// rename, if the message file is still what the scan read; the folder is then synced. A
// symbolically linked, hard-linked or read-only message file is not replaced. Returns the
// warnings of a replacement that is in place.
std::vector<std::string> run_write_back(const std::string& message_path, WorkFile& work_file,
                                        const FileIdentity& read);

}  // namespace telka
