// The three names every phase works with, derived once from the message file's argument.
#pragma once

#include <string>
#include <string_view>

namespace telka {

struct RunNames {
    std::string dir_prefix;    // up to and including the last ":", "\" or "/", as typed
    std::string file_name;     // the rest, upper-cased, blanks removed
    std::string profile_name;  // file_name up to its first "."
};

RunNames run_derive_names(std::string_view argument);

std::string work_path_of(const RunNames& names);     // dir_prefix + profile_name + ".TMP"

}  // namespace telka
