// Cuts a command line into its ";"-separated fields.
#pragma once

#include <string_view>

namespace telka {

// Field `field` (1..15) of the line, as a view; field 1 is the command. Nothing is trimmed, and
// a missing field is empty; the fields after it are not cut.
std::string_view msg_split_word(std::string_view line, int field);

}  // namespace telka
