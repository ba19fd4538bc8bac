#include "text/wildcards.h"

#include <algorithm>

namespace telka {

namespace {

bool high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the character at i, in units: two for a surrogate pair.
std::size_t char_length(std::wstring_view s, std::size_t i) {
    return high_surrogate(s[i]) && i + 1 < s.size() && low_surrogate(s[i + 1]) ? 2 : 1;
}

}  // namespace

wchar_t fold_ascii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool wildcard_match(std::wstring_view pattern, std::wstring_view name, const FoldCase& fold) {
    std::size_t p = 0, n = 0;
    // where the last `*` was, and the name position it now stands for: on a mismatch it takes
    // one more character
    std::size_t star = std::wstring_view::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && pattern[p] == L'?') {
            ++p;
            n += char_length(name, n);
        } else if (p < pattern.size() && fold(pattern[p]) == fold(name[n])) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            star_n += char_length(name, star_n);
            n = star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

bool wildcard_before(std::wstring_view a, std::wstring_view b, const FoldCase& fold) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::vector<std::wstring> expand_operands(const std::vector<TypedArgument>& typed, const FolderNames& system,
                                          std::vector<std::wstring>& skipped) {
    std::vector<std::wstring> out;
    for (const TypedArgument& argument : typed) {
        const std::wstring& arg = argument.text;
        std::size_t cut = arg.find_last_of(L"\\/:");
        const std::wstring folder = cut == std::wstring::npos ? L"" : arg.substr(0, cut + 1);
        const std::wstring last = arg.substr(folder.size());
        // only the last part is expanded
        if (!argument.wildcard || last.find_first_of(L"*?") == std::wstring::npos ||
            folder.find_first_of(L"*?", folder.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0) != std::wstring::npos) {
            out.push_back(arg);
            continue;
        }
        std::vector<std::wstring> names;
        const std::size_t skipped_before = skipped.size();
        for (std::wstring& name : system.list(folder)) {
            if (name == L"." || name == L".." || !wildcard_match(last, name, system.fold)) continue;
            if (system.sjis_holds(name)) names.push_back(std::move(name));
            else skipped.push_back(folder + name);
        }
        std::sort(names.begin(), names.end(),
                  [&](const std::wstring& a, const std::wstring& b) { return wildcard_before(a, b, system.fold); });
        // no match: the operand as typed, a missing file
        if (names.empty() && skipped.size() == skipped_before) out.push_back(arg);
        for (const std::wstring& name : names) out.push_back(folder + name);
    }
    return out;
}

}  // namespace telka
