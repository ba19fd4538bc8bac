// The command line on Windows: split as the C runtime splits it, and the folders its wildcards
// are matched against by telka's own match (text/wildcards.h).
#include "system/system_encoding.h"
#include "system/win32/win32.h"
#include "text/wildcards.h"

namespace telka {

namespace {

using namespace win32;

// Windows' own command-line rules (those of the C runtime): the arguments as typed, and
// whether each holds a wildcard outside quotes.
std::vector<TypedArgument> split_command_line(const wchar_t* line) {
    std::vector<TypedArgument> args;
    const wchar_t* p = line;
    // the program's name: to the closing quote, or to a blank; no escapes
    TypedArgument program;
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p) program.text += *p;
        if (*p) ++p;
    } else {
        for (; *p && *p != L' ' && *p != L'\t'; ++p) program.text += *p;
    }
    args.push_back(program);
    for (;;) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (!*p) break;
        TypedArgument arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != L' ' && *p != L'\t'));) {
            std::size_t slashes = 0;
            while (*p == L'\\') ++slashes, ++p;
            if (*p == L'"') {
                arg.text.append(slashes / 2, L'\\');
                if (slashes % 2) {
                    arg.text += L'"';
                } else if (quoted && p[1] == L'"') {
                    arg.text += L'"';  // "" in quotes: a quote, and the quotes end
                    ++p;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
                ++p;
                continue;
            }
            arg.text.append(slashes, L'\\');
            if (!*p || (!quoted && (*p == L' ' || *p == L'\t'))) break;
            if (!quoted && (*p == L'*' || *p == L'?')) arg.wildcard = true;
            arg.text += *p++;
        }
        args.push_back(arg);
    }
    return args;
}

// The long names of a folder (its prefix as typed), every one: the match is telka's own, as
// FindFirstFileW would match the short names too.
std::vector<std::wstring> folder_names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW(long_form(folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
}

// Letter case as NTFS folds it, one unit at a time.
wchar_t fold_windows(wchar_t c) {
    wchar_t one[1] = {c};
    ::CharUpperBuffW(one, 1);
    return one[0];
}

}  // namespace

std::vector<TypedArgument> typed_arguments(int argc, wchar_t** argv) {
    std::vector<TypedArgument> as_given;
    for (int i = 0; i < argc; ++i) as_given.push_back({argv[i], false});
    std::vector<TypedArgument> typed = split_command_line(::GetCommandLineW());
    // another start-up's split than the one read here: nothing is taken for a wildcard
    if (typed.size() != as_given.size()) return as_given;
    for (std::size_t i = 1; i < typed.size(); ++i)
        if (typed[i].text != as_given[i].text) return as_given;
    return typed;
}

FolderNames system_folder_names() {
    FolderNames system;
    system.list = folder_names;
    system.sjis_holds = [](const std::wstring& name) {
        std::string sjis;
        return narrow(name, sjis);
    };
    system.fold = fold_windows;
    return system;
}

std::string name_in_sjis(const std::wstring& name) { return name_bytes(name); }

}  // namespace telka
