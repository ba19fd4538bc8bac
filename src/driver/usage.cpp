#include "driver/usage.h"

#include "support/fixed_texts.h"
#include "support/i18n.h"

namespace telka {

const char* kSynopsis() { return _("usage: telka [-n] [-q] [-v] [--check] [--seed N] FILE...\n"); }

namespace {

// The options and what they mean, after the old usage text.
std::string options_help() {
    return std::string("\n") +
           _("usage: telka [options] FILE...\n"
             "  -n, --dry-run   write the rewritten text to standard output; change nothing\n"
             "      --check     list what the profile of FILE holds in TELKA.CFG, with warnings\n"
             "      --list      name the profiles of TELKA.CFG in FILE's folder (or this one)\n"
             "  -q, --quiet     no banner\n"
             "  -v, --verbose   report each replaced marker on standard error\n"
             "      --seed N    start the random sequence from N (0 to 65535)\n"
             "      --spread    deal each board's signatures like a shuffled deck (see below)\n"
             "      --assume-shift-jis\n"
             "                  read the message files as Shift-JIS, whatever they look like\n"
             "                  (for one that telka takes for UTF-8, EUC-JP or ISO-2022-JP)\n"
             "  -h, --help      show this help\n"
             "  -V, --version   show the version\n"
             "      --          end the options: what follows is a file name, even if it begins with -\n"
             "A long option may be shortened to any beginning that no other has (--chec).\n") +
           "\n" +
           _("With --spread, the signatures of each board, and the general ones, are dealt like a\n"
             "shuffled deck over all the files of the run: each comes once before any comes again,\n"
             "and a new deck never begins with the one just dealt. Drawn at random, 20 signatures\n"
             "show one twice among 6 messages in 56 runs of 100, and 5 among 4 in 81 of 100.\n") +
           "\n" +
           _("TELKA.CFG is read from the message file's folder; the profile is the message file's\n"
             "name without its extension (HOB.TXT: HOB).\n") +
           "\n" +
           _("The work file (HOB.TMP) is written beside the message file and renamed over it. One\n"
             "that is already there is never removed: telka leaves it alone and stops (status 1).\n") +
           "\n" +
           _("Exit status: 0 done (a file under 256 bytes is left alone); 1 a file could not be\n"
             "read, written or replaced, or another run was using it; 2 a bad command line,\n"
             "profile or message file; 3 --check warned, and nothing failed. On 1 and 2 the\n"
             "message file is unchanged; with several files, the highest status of them.\n") +
           "\n" + _("See man telka for the configuration file and the message file.\n") +
           format(_("Report bugs to: %s\n"), {TELKA_BUGS});
}

}  // namespace

void usage_show(Console& console) { console.write(Stream::out, fixed::kUsage); }

void usage_show_help(Console& console) {
    usage_show(console);
    console.write_raw(Stream::out, options_help());
}

// As GNU tools give it: the name and version, then the copyright and the licence.
std::string usage_version_text() {
    return std::string("telka " TELKA_VERSION "\n") + "Copyright (C) 2026 The telka developers\n" +
           _("License: MIT (Expat) <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace telka
