// Cuts a command line into its ";"-separated fields.
#pragma once

#include <array>
#include <string_view>

namespace telka {

inline constexpr int kCommandWords = 15;

// Fields 1..15 (index 0 unused), as views of the line split; field 1 is the command. Nothing
// is trimmed, and the fifteenth ";" ends the split.
using CommandWords = std::array<std::string_view, kCommandWords + 1>;

CommandWords msg_split_words(std::string_view line);

// Field `field` (1..15) as msg_split_words gives it, without cutting the fields after it.
std::string_view msg_split_word(std::string_view line, int field);

}  // namespace telka
