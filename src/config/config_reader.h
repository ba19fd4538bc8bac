// Finds a profile in TELKA.CFG and reads it into the signature tables.
#pragma once

#include <string>
#include <vector>

#include "config/tables.h"
#include "support/console.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/warnings.h"

namespace telka {

// The configuration file beside the message file: dir_prefix + "TELKA.CFG", or the entry of
// that folder whose name is TELKA.CFG in some other letter case.
std::string config_path(Platform& platform, const std::string& dir_prefix);

// Reads the profile named profile_name (upper-cased, as derived from the message file's name).
// A missing or malformed profile ends the run with a numbered message and status 2. With a
// console, configuration text in the messages is shown in its encoding; with `warnings`, the
// profile's mistakes are told there, in the order of their lines, once the profile is read.
SignatureTables config_load(Platform& platform, Random& rng, const std::string& dir_prefix,
                            const std::string& profile_name, const Console* console = nullptr,
                            Warnings* warnings = nullptr);

}  // namespace telka
