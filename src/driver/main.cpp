#include <cstdlib>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "console/i18n.h"
#include "system/system_encoding.h"
#include "system/platform.h"
#include "system/signals.h"
#include "text/wildcards.h"

namespace {

int run(int argc, const char* const* argv, telka::Console console, bool output_closed) {
    telka::install_signal_handlers();
    telka::Platform& platform = telka::system_platform();
#ifndef _WIN32
    telka::i18n_start(console.utf8, platform.encoding());
#endif
    return telka::run_guarded(argc, argv, {platform, console, {}, output_closed, std::getenv("POSIXLY_CORRECT") != nullptr});
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16, wildcards unexpanded; the name rules and
// TELKA.CFG work in Shift-JIS, whatever the system's code page. The console texts are
// Shift-JIS too, their lines ended by CR LF.
int wmain(int argc, wchar_t** wargv) {
    const bool output_closed = telka::open_missing_standard_streams();
    telka::i18n_start(false, telka::system_platform().encoding());
    std::vector<telka::TypedArgument> given = telka::typed_arguments(argc, wargv);
    telka::leave_options_unexpanded(given);
    std::vector<std::wstring> skipped;
    const std::vector<std::wstring> typed = telka::expand_operands(given, telka::system_folder_names(), skipped);
    argc = static_cast<int>(typed.size());
    std::vector<std::string> args;
    for (const std::wstring& arg : typed) args.push_back(telka::name_in_sjis(arg));
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    telka::Console console;
    console.crlf = true;
    if (!skipped.empty()) {
        telka::Console warn = console;
        warn.attach(telka::system_platform());
        for (const std::wstring& name : skipped)
            warn.write(telka::Stream::err,
                       telka::program_message(telka::format(
                           _("%s: the name holds a character that Shift-JIS cannot hold, so no profile can be "
                             "named like it; skipped"),
                           {telka::name_in_sjis(name)})));
    }
    return run(argc, argv.data(), console, output_closed);
}
#else
int main(int argc, char** argv) {
    const bool output_closed = telka::open_missing_standard_streams();
    telka::Console console =
        telka::Console::from_locale_names(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    console.follow_typed_names(argc, argv);
    return run(argc, argv, console, output_closed);
}
#endif
