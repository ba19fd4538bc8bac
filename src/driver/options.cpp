#include "driver/options.h"

#include <string_view>

#include "support/fatal.h"

namespace telka {

const char* const kSynopsis = "usage: telka [-n] [-q] [-v] [--check] [--seed N] FILE...\n";

namespace {

[[noreturn]] void usage_error(const std::string& message) {
    throw Fatal("telka: " + message + "\n" + kSynopsis + "Try 'telka --help'.\n", false, Stream::err, kExitInput);
}

std::uint16_t parse_seed(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        usage_error("--seed needs a whole number from 0 to 65535, not '" + std::string(text) + "'");
    unsigned long value = std::stoul(std::string(text));
    if (value > 65535) usage_error("--seed needs a whole number from 0 to 65535, not '" + std::string(text) + "'");
    return static_cast<std::uint16_t>(value);
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
    Options options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "--dry-run") {
            options.dry_run = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--seed") {
            if (i + 1 >= argc) usage_error("--seed needs a value");
            options.seed = parse_seed(argv[++i]);
        } else if (arg.starts_with("--seed=")) {
            options.seed = parse_seed(arg.substr(7));
        } else if (arg[1] == '-') {
            usage_error("unknown option " + std::string(arg));
        } else {
            for (char flag : arg.substr(1)) {
                switch (flag) {
                case 'n': options.dry_run = true; break;
                case 'v': options.verbose = true; break;
                case 'q': options.quiet = true; break;
                case 'h': options.help = true; break;
                case 'V': options.version = true; break;
                default: usage_error("unknown option -" + std::string(1, flag));
                }
            }
        }
    }
    return options;
}

}  // namespace telka
