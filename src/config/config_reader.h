// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <string>

#include "config/tables.h"

namespace telka {

// The configuration file beside the message file: dir_prefix + "TELKA.CFG", or the entry of
// that folder whose name is TELKA.CFG in some other letter case.
std::string config_path(const std::string& dir_prefix);

// Reads the profile named profile_name (upper-cased, as derived from the message file's name).
// A missing or malformed profile ends the run with a numbered message and status 2.
SignatureTables config_load(const std::string& dir_prefix, const std::string& profile_name);

}  // namespace telka
