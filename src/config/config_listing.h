// A readable listing of a loaded profile, for checking a configuration before a run.
#pragma once

#include <string>

#include "config/tables.h"
#include "console/console.h"

namespace telka {

// Lists what can be drawn (numbers 1 to each count) and then what is stored but out of reach.
// Configuration text is shown in the console's encoding; invalid bytes appear as \xNN. `utf8`:
// the file was read as UTF-8; `failed`: the profile failed to load, and this is what it gave.
std::string config_listing(const SignatureTables& tables, const std::string& path, const std::string& profile_name,
                           const Console& console, bool utf8 = false, bool failed = false);

}  // namespace telka
