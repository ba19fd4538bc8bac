// The command line: any arguments, through the option parser and the whole run, on the
// in-memory platform with a message file and its profile. Input: one byte of choices (bit 0:
// standard output was closed at the start; bit 1: a UTF-8 console; bit 2: the console as
// main takes it from the locale's names, bit 3 saying which of them names it;
// bit 4: names carry Windows' characters as escapes; bit 5: the wildcards of the operands are
// expanded as on Windows, where telka does it), then the arguments, separated by NUL bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "console/fatal.h"
#include "system/testing/platform_memory.h"
#include "text/wildcards.h"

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

// The folder's names as Windows lists them (in UTF-16: a surrogate pair is one character), two
// of them beyond Shift-JIS.
const std::vector<std::wstring> kListed = {L".",         L"..", L"-x.txt", L"HOB.TXT", L"TELKA.CFG", L"M\u00fcLLER.TXT",
                                           std::wstring{0xD83D, 0xDE00, L'.', L'T', L'X', L'T'}};

bool beyond_sjis(const std::wstring& name) {
    return std::any_of(name.begin(), name.end(), [](wchar_t c) { return c >= 0x80; });
}

std::wstring widened(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string narrowed(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// `*` and `?` the plain way, a table of which pattern prefix matches which name prefix, with
// letter case as in a Windows folder: the matcher is checked against it.
bool matches(std::wstring_view p, std::wstring_view name) {
    std::vector<std::wstring> n;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                          name[i + 1] <= 0xDFFF;
        n.emplace_back(name.substr(i, pair ? 2 : 1));
        i += pair;
    }
    std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(n.size() + 1, false));
    m[0][0] = true;
    for (std::size_t i = 1; i <= p.size(); ++i)
        for (std::size_t j = 0; j <= n.size(); ++j) {
            const wchar_t c = p[i - 1];
            if (c == L'*') m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
            else if (j > 0)
                m[i][j] = m[i - 1][j - 1] && (c == L'?' || (n[j - 1].size() == 1 && fold_ascii(c) == fold_ascii(n[j - 1][0])));
        }
    return m[p.size()][n.size()];
}

// The arguments as telka on Windows makes them of what was typed, checked operand by operand.
std::vector<std::string> expanded(const std::vector<std::string>& args) {
    std::vector<TypedArgument> typed;
    for (const std::string& a : args) typed.push_back({widened(a), a.find_first_of("*?") != std::string::npos});
    leave_options_unexpanded(typed);  // as wmain does before expanding
    FolderNames folder;
    folder.list = [](const std::wstring& f) { return f.empty() ? kListed : std::vector<std::wstring>{}; };
    folder.sjis_holds = [](const std::wstring& name) { return !beyond_sjis(name); };
    std::vector<std::wstring> skipped;
    const std::vector<std::wstring> out = expand_operands(typed, folder, skipped);
    std::vector<std::string> result;
    for (const std::wstring& a : out) result.push_back(narrowed(a));
    // each operand of the current folder with a wildcard: exactly the names that match, sorted
    bool options = true;
    std::size_t at = 1;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::wstring& arg = typed[i].text;
        const bool plain = !typed[i].wildcard || (options && arg.size() > 1 && arg[0] == L'-') ||
                           arg.find_first_of(L"\\/:") != std::wstring::npos;
        if (options && arg == L"--") options = false;
        std::vector<std::wstring> want;
        bool beyond = false;
        if (!plain)
            for (const std::wstring& name : kListed)
                if (name != L"." && name != L".." && matches(arg, name)) {
                    if (!beyond_sjis(name)) want.push_back(name);
                    else beyond = true;
                }
        if (plain || (want.empty() && !beyond)) want = {arg};
        std::sort(want.begin(), want.end(), [](const std::wstring& a, const std::wstring& b) { return wildcard_before(a, b); });
        FUZZ_CHECK(at + want.size() <= out.size() && std::equal(want.begin(), want.end(), out.begin() + static_cast<long>(at)),
                   "an operand expands to the names that match it, sorted: " + args[i]);
        FUZZ_CHECK(!beyond || !skipped.empty(), "a name beyond Shift-JIS is skipped, and said: " + args[i]);
        at += want.size();
    }
    FUZZ_CHECK(at == out.size(), "nothing but the expansions is added");
    return result;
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
    if (data[0] & 32) args = expanded(args);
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

    // --check warns with a status of its own
    const bool check_typed = std::any_of(argv.begin(), argv.end(), [](const char* a) {
        return a && std::string_view(a).size() >= 3 && std::string_view("--check").starts_with(a);
    });
    FUZZ_CHECK(status == kExitOk || status == kExitFile || status == kExitInput || (check_typed && status == kExitWarned),
               "status " + std::to_string(status));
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
        FUZZ_CHECK(shown.find("Exit status:") == std::string::npos, "--version shows no help");
    } else if (options.help) {
        FUZZ_CHECK(status == kExitOk && shown.find("Usage: telka ") != std::string::npos &&
                       shown.find("Exit status:") != std::string::npos,
                   "--help shows the help: " + shown);
    }
    if (options.dry_run && (options.help || options.version))
        FUZZ_CHECK(fs.out.empty(), "with --dry-run, help and version go to standard error");
    return 0;
}
