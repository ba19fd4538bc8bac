// The words of a platform's outcome, for telka's messages.
#pragma once

#include <string>

#include "system/platform.h"

namespace telka {

// The system's reason, or telka's own words where the platform reports a kind alone; and who
// holds the file, where the system was asked.
std::string status_text(const Status& st);

// What a file's replacement lost, or could not be given and so is not made.
std::string lost_text(const LostAttribute& lost);

}  // namespace telka
