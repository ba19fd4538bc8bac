// What a message file's text problems are told as.
#pragma once

#include <string>

#include "console/fatal.h"
#include "files/text_refusals.h"

namespace telka {

// The ending of a run for a text problem of the message file `name` (status 2).
Fatal message_text_problem(const std::string& name, const TextProblem& problem);

// The warning for a line that the file `name` leaves in doubt (LineReader::encoding_doubt), or
// empty when there is none.
std::string message_encoding_doubt(const std::string& name, const TextProblem& doubt);

}  // namespace telka
