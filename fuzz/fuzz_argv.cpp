// The command line: any arguments, through the option parser and the whole run, on the
// in-memory platform with a message file and its profile. Input: one byte of choices (bit 0:
// standard output was closed at the start; bit 1: a UTF-8 console; bit 2: the console as
// main takes it from the locale's names, bit 3 saying which of them names it;
// bit 4: names carry Windows' characters as escapes), then the arguments, separated by NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "support/fatal.h"
#include "support/platform_memory.h"

using namespace telka;

namespace {

// A profile with a board of its own, and mails and board messages that use it.
const std::string kConfig =
    "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\ngeneral\r\nSIGN_END\r\n"
    "BOARD_01\r\n01CHAT\r\nchat one\r\nEND\r\nBOARD_END\r\nEND\r\n";

std::string message() {
    std::string m;
    for (int i = 0; i < 8; ++i)
        m += "DM;SUZUKI;mail " + std::to_string(i) + "\r\nbody\r\n*SIG*\r\n/ES\r\nDR;CHAT;\r\n*SIG*\r\n/ES\r\n";
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const bool closed = data[0] & 1;
    std::vector<std::string> args = {"telka"};
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (args.size() < 16) {
        const std::size_t nul = rest.find('\0');
        args.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    MemoryPlatform fs;
    fs.windows_names = data[0] & 16;
    const std::string text = message();
    fs.put("TELKA.CFG", kConfig);
    fs.put("HOB.TXT", text);
    fs.put("-x.txt", text);
    const bool utf8 = data[0] & 2;
    Console console;
    console.utf8 = utf8;
    if (data[0] & 4) {
        // an empty name is not set: the next one counts
        const char* name = utf8 ? "ja_JP.UTF-8@cjk" : "ja_JP.SJIS";
        console = data[0] & 8 ? Console::from_locale_names("", name, "C.utf8") : Console::from_locale_names(nullptr, nullptr, name);
        FUZZ_CHECK(console.utf8 == utf8, std::string("the console's encoding is the locale's: ") + name);
    }
    RunContext run{fs, console};
    run.output_closed = closed;
    const int status = run_guarded(argc, argv.data(), run);

    FUZZ_CHECK(status == kExitOk || status == kExitFile || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(fs.open_handles() == 0 && fs.signals_held() == 0, "every file is closed, no signal held");
    FUZZ_CHECK((fs.paths() == std::vector<std::string>{"-x.txt", "HOB.TXT", "TELKA.CFG"}), "no file is made or removed");
    FUZZ_CHECK(fs.bytes("TELKA.CFG") == kConfig, "the configuration is unchanged");
    Options options;
    try {
        options = parse_options(argc, argv.data());
    } catch (const Fatal& f) {
        // a bad command line: the whole run says so, and only so
        FUZZ_CHECK(status == kExitInput, "a bad command line ends with status 2");
        FUZZ_CHECK(fs.err == f.text, "a bad command line is said alone: " + fs.err);
        FUZZ_CHECK(f.text.ends_with("Try 'telka --help'.\n"), "a bad command line points to --help");
        FUZZ_CHECK(fs.out.empty(), "nothing goes to standard output");
        FUZZ_CHECK(fs.bytes("HOB.TXT") == text && fs.bytes("-x.txt") == text, "no file is touched");
        return 0;
    }
    // (of several files, those that can be are rewritten, whatever the others' status)
    if (options.dry_run || options.check || options.help || options.version)
        FUZZ_CHECK(fs.bytes("HOB.TXT") == text && fs.bytes("-x.txt") == text,
                   "a dry run, a check, help or version leaves the files unchanged");
    if (closed && (options.version || options.help || options.check || options.dry_run))
        FUZZ_CHECK(status == kExitFile, "what only writes to a closed standard output fails");
    if (closed) return 0;
    // with --dry-run, standard output is kept for the rewritten text alone
    const std::string& shown = options.dry_run ? fs.err : fs.out;
    if (options.version) {
        FUZZ_CHECK(status == kExitOk && shown.starts_with("telka ") && shown.find("NO WARRANTY") != std::string::npos,
                   "--version shows the version: " + shown);
        FUZZ_CHECK(shown.find("Report bugs") == std::string::npos, "--version shows no help");
    } else if (options.help) {
        FUZZ_CHECK(status == kExitOk && shown.find("Report bugs to: ") != std::string::npos,
                   "--help shows the help: " + shown);
    }
    if (options.dry_run && (options.help || options.version))
        FUZZ_CHECK(fs.out.empty(), "with --dry-run, help and version go to standard error");
    return 0;
}
