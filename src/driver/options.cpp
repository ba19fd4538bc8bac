#include "driver/options.h"

#include <algorithm>
#include <string_view>

#include "driver/usage.h"
#include "console/fatal.h"
#include "console/i18n.h"

namespace telka {

namespace {

[[noreturn]] void usage_error(const std::string& message) {
    throw Fatal::bad_input(program_message(message) + kSynopsis() + _("Try 'telka --help'.\n"));
}

// A seed is its value: any number of leading zeros.
std::uint16_t parse_seed(std::string_view text) {
    std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    if (text.empty() || digits.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (!digits.empty() && std::stoul(std::string(digits)) > 65535))
        usage_error(format(_("--seed needs a whole number from 0 to 65535, not '%s'"), {text}));
    return digits.empty() ? 0 : static_cast<std::uint16_t>(std::stoul(std::string(digits)));
}

struct LongOption {
    std::string_view name;
    bool Options::*flag;  // null: --seed, which takes a value
};

constexpr LongOption kLongOptions[] = {
    {"assume-shift-jis", &Options::assume_shift_jis},
    {"check", &Options::check},     {"dry-run", &Options::dry_run}, {"help", &Options::help},
    {"list", &Options::list},
    {"quiet", &Options::quiet},     {"seed", nullptr},              {"verbose", &Options::verbose},
    {"version", &Options::version},
    {"spread", &Options::spread},
};

// As getopt_long: the option of that exact name, or else the one option the text begins; a
// beginning that several share is refused, naming them.
const LongOption& find_long(std::string_view typed, std::string_view shown) {
    const LongOption* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const LongOption& o : kLongOptions) {
        if (o.name == typed) return o;
        if (o.name.starts_with(typed)) {
            found = &o;
            ++matches;
            candidates += " '--" + std::string(o.name) + "'";
        }
    }
    if (matches == 1) return *found;
    if (matches == 0) usage_error(format(_("unrecognized option '%s'"), {shown}));
    usage_error(format(_("option '%s' is ambiguous; possibilities:%s"), {shown, candidates}));
}

}  // namespace

Options parse_options(int argc, const char* const* argv, bool posixly_correct) {
    Options options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-")
            usage_error(_("'-' names no file: telka reads no standard input (a file named - is ./-)"));
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            options.files.emplace_back(arg);
            options_ended = options_ended || posixly_correct;  // as getopt: the options come first
            continue;
        }
        if (arg == "--") {
            options_ended = true;
        } else if (arg.starts_with("--")) {
            const std::size_t eq = arg.find('=');
            const std::string_view name = arg.substr(2, eq == std::string_view::npos ? eq : eq - 2);
            const std::string_view shown = arg.substr(0, eq);
            const LongOption& o = find_long(name, shown);
            if (o.flag == &Options::spread && eq != std::string_view::npos) {
                // an optional argument, which only "=" gives, as getopt_long takes one
                if (arg.substr(eq + 1) != "keep")
                    usage_error(format(_("--spread takes no value but 'keep' (--spread=keep), not '%s'"),
                                       {arg.substr(eq + 1)}));
                options.spread = options.keep_decks = true;
            } else if (o.flag) {
                if (eq != std::string_view::npos)
                    usage_error(format(_("option '--%s' doesn't allow an argument"), {o.name}));
                options.*o.flag = true;
            } else if (eq != std::string_view::npos) {
                options.seed = parse_seed(arg.substr(eq + 1));
            } else {
                if (i + 1 >= argc) usage_error(_("--seed needs a value"));
                options.seed = parse_seed(argv[++i]);
            }
        } else {
            for (char flag : arg.substr(1)) {
                switch (flag) {
                case 'n': options.dry_run = true; break;
                case 'v': options.verbose = true; break;
                case 'q': options.quiet = true; break;
                case 'h': options.help = true; break;
                case 'V': options.version = true; break;
                default: usage_error(format(_("invalid option -- '%s'"), {std::string(1, flag)}));
                }
            }
        }
    }
    if (options.list && (options.check || options.dry_run) && !options.help && !options.version)
        usage_error(_("--list cannot be used with --check or --dry-run: it only names the profiles"));
    if (options.check && options.dry_run && !options.help && !options.version)
        usage_error(_("--check and --dry-run cannot be used together: --check changes nothing"));
    return options;
}

void leave_options_unexpanded(std::vector<TypedArgument>& typed) {
    bool options = true;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const std::wstring& arg = typed[i].text;
        if (i == 0 || (options && arg.size() > 1 && arg[0] == L'-')) typed[i].wildcard = false;
        if (i > 0 && arg == L"--") options = false;
    }
}

}  // namespace telka
