// Windows hands a program its arguments as typed, wildcards and all: telka expands `*` and `?`
// itself, as a POSIX shell would, against the long names of the operand's folder (never the
// 8.3 short names, which FindFirstFileW matches too). Letter case does not count, as in a
// Windows folder; the names come sorted by the same rule, ties by their code units.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace telka {

// Letter case as the folder ignores it: the upper-case form of one UTF-16 (or UTF-32) unit.
using FoldCase = std::function<wchar_t(wchar_t)>;
// A to Z only, where the system's own table is not at hand.
wchar_t fold_ascii(wchar_t c);

// `*` any run of characters, `?` one character (a surrogate pair is one); nothing else is special.
bool wildcard_match(std::wstring_view pattern, std::wstring_view name, const FoldCase& fold = fold_ascii);
// The order the matches are given in.
bool wildcard_before(std::wstring_view a, std::wstring_view b, const FoldCase& fold = fold_ascii);

// An argument as typed, and whether it holds a wildcard outside quotes.
struct TypedArgument {
    std::wstring text;
    bool wildcard = false;
};

// What the expansion needs of the system: the names of a folder (its prefix as typed, "" for
// the current one; nothing when it cannot be listed), whether Shift-JIS can hold a name, and
// how letter case folds.
struct FolderNames {
    std::function<std::vector<std::wstring>(const std::wstring& folder)> list;
    std::function<bool(const std::wstring& name)> sjis_holds;
    FoldCase fold = fold_ascii;
};

// The arguments with the wildcards of each one flagged expanded to the matching names of its
// folder, sorted; one that matches nothing stays as typed (a missing file). Only the last part
// of a path is expanded. Which arguments are options, and so never flagged, is the command
// line's rule (driver/options.h). A matching name that Shift-JIS cannot hold is left out and
// put in `skipped`, folder included.
std::vector<std::wstring> expand_operands(const std::vector<TypedArgument>& typed, const FolderNames& system,
                                          std::vector<std::wstring>& skipped);

// Windows (win32/command_line.cpp): the program's arguments as typed, each flagged where it
// holds a wildcard outside quotes, as Windows hands them over unexpanded; none is flagged where
// the command line splits otherwise than `argv`. And the system's side of the expansion.
std::vector<TypedArgument> typed_arguments(int argc, wchar_t** argv);
FolderNames system_folder_names();

}  // namespace telka
