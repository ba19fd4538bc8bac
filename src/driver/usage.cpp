#include "driver/usage.h"

#include <string_view>

#include "text/fixed_texts.h"
#include "console/i18n.h"

namespace telka {

const char* kSynopsis() { return _("Usage: telka [OPTION]... FILE...\n"); }

namespace {

// A placeholder (the reserved .invalid domain) is no address to send a report to.
constexpr bool kRealBugAddress = !std::string_view(TELKA_BUGS).empty() && !std::string_view(TELKA_BUGS).ends_with(".invalid");

// --help as GNU tools give it: the synopsis, what the program does, the options, then the rest.
std::string help_text() {
    std::string text = std::string(kSynopsis()) +
           _("Put random signatures into message files, in place, from the profiles of TELKA.CFG.\n") +
           "\n" +
           _("  -n, --dry-run   write the rewritten text to standard output; change nothing\n"
             "      --check     list what the profile of FILE holds in TELKA.CFG, with warnings\n"
             "      --list      name the profiles of TELKA.CFG in FILE's folder (or this one)\n"
             "  -q, --quiet     no banner\n"
             "  -v, --verbose   report each replaced marker on standard error\n"
             "      --seed N    start the random sequence from N (0 to 65535)\n"
             "      --spread[=keep]\n"
             "                  deal each board's signatures like a shuffled deck (see below)\n"
             "      --assume-shift-jis\n"
             "                  read the message files and TELKA.CFG as Shift-JIS, whatever they\n"
             "                  look like (for one that telka takes for UTF-8, EUC-JP or ISO-2022-JP)\n"
             "  -h, --help      show this help\n"
             "  -V, --version   show the version\n"
             "      --          end the options: what follows is a file name, even if it begins with -\n"
             "A long option may be shortened to any beginning that no other has (--chec).\n") +
           "\n" +
           _("FILE is taken as typed. When nothing has that name, telka uses the file of the same folder\n"
             "whose name is the same in capitals and without blanks (the first of several), and says so\n"
             "on standard error: hob.txt and \"h o b.txt\" find HOB.TXT.\n") +
           "\n" +
           _("With --spread, the signatures of each board, and the general ones, are dealt like a\n"
             "shuffled deck over all the files of the run: each comes once before any comes again,\n"
             "and a new deck never begins with the one just dealt. Drawn at random, 20 signatures\n"
             "show one twice among 6 messages in 56 runs of 100, and 5 among 4 in 81 of 100.\n") +
           _("With --spread=keep, the decks also go on from one run to the next: what is left of\n"
             "each is kept in TELKA.DEK beside TELKA.CFG (not written by -n or --check).\n") +
           "\n" +
           _("TELKA.CFG is read from the message file's folder; the profile is the message file's\n"
             "name without its extension (HOB.TXT: HOB).\n") +
           "\n" +
           _("The work file (HOB.TMP) is written beside the message file and renamed over it. One\n"
             "that is already there is never removed: telka leaves it alone and stops (status 1).\n") +
           "\n" +
           _("Exit status:\n"
             "  0  done (a file under 256 bytes is left alone)\n"
             "  1  a file could not be read, written or replaced, or another run was using it\n"
             "  2  a bad command line, profile or message file\n"
             "  3  --check warned, and nothing failed\n"
             "On 1 and 2 the message file is unchanged; with several files, the highest status of them.\n") +
           "\n" + _("Run without a file, telka shows the banner and usage lines of the old program.\n") +
           _("See man telka for the configuration file and the message file.\n");
    if (kRealBugAddress) text += format(_("Report bugs to: %s\n"), {TELKA_BUGS});
    return text;
}

}  // namespace

void usage_show(Console& console) { console.write(Stream::out, fixed::kUsage); }

void usage_show_help(Console& console) { console.write_raw(Stream::out, help_text()); }

// As GNU tools give it: the name and version, then the copyright and the licence.
std::string usage_version_text() {
    return std::string("telka " TELKA_VERSION "\n") + "Copyright (C) 2026 The telka developers\n" +
           _("License: MIT (Expat) <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace telka
