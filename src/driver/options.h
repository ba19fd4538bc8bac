// The command line, parsed in one place. Options may stand before or after the file name;
// "--" ends them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace telka {

struct Options {
    std::optional<std::string> file;  // the first operand; later ones are ignored
    std::optional<std::uint16_t> seed;
    bool dry_run = false;
    bool check = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// A bad command line ends the run with status 2.
Options parse_options(int argc, const char* const* argv);

// The one-line synopsis shown with a command-line error.
extern const char* const kSynopsis;

}  // namespace telka
