// The words of a platform's outcome, for telka's messages.
#pragma once

#include <string>

#include "support/platform.h"

namespace telka {

// The system's reason, or telka's own words where the platform reports a kind alone.
std::string status_text(const Status& st);

}  // namespace telka
