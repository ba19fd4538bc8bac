#include "text/wildcards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace telka {
namespace {

TEST(WildcardMatch, LongNamesAsAShellMatchesThem) {
    struct Case { const wchar_t* pattern; const wchar_t* name; bool match; };
    const Case cases[] = {
        {L"*.TXT", L"HOB.TXT", true},
        // the long names that FindFirstFileW matches by their short names (HOB~1.TXT)
        {L"*.TXT", L"HOB.TXTBAK", false},
        {L"*.TXT", L"HOB.TXT1", false},
        {L"*.TXT", L"HOB.TXT~", false},
        {L"*.TXT", L"HOB.TXT.TXT", true},
        {L"*.TXT", L".TXT", true},
        {L"*.TXT", L"TXT", false},
        // letter case does not count, either way round
        {L"*.TXT", L"hob.txt", true},
        {L"h*.TxT", L"HOB.tXt", true},
        {L"?OB.TXT", L"HOB.TXT", true},
        {L"?OB.TXT", L"OB.TXT", false},
        {L"H??.TXT", L"HOB.TXT", true},
        {L"H??.TXT", L"HO.TXT", false},
        {L"*", L"anything at all", true},
        {L"*", L"", true},
        {L"**B*", L"HOB.TXT", true},
        {L"*B*B*", L"HOB.TXT", false},
        {L"*a*b", L"aXbXb", true},
        {L"*a*b", L"aXbXc", false},
        {L"HOB", L"HOB.TXT", false},
        {L"HOB.TXT", L"HOB.TXT", true},
        // Japanese: one character is one "?"
        {L"\u65E5?.TXT", L"\u65E5\u672C.TXT", true},
        {L"\u65E5?.TXT", L"\u65E5\u672C\u8A9E.TXT", false},
        // a character beyond the BMP is a surrogate pair on Windows: still one "?"
        {L"?.TXT", L"\U0001F600.TXT", true},
        // "[" is no class: a name holds it as it is
        {L"[AB].TXT", L"A.TXT", false},
        {L"[AB].TXT", L"[AB].TXT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
            << "case " << (&c - cases);
}

TEST(WildcardMatch, TheFoldGiven) {
    // the system's table folds more than A to Z (a fullwidth letter here)
    FoldCase fold = [](wchar_t c) { return c == L'\uFF48' ? L'\uFF28' : fold_ascii(c); };
    EXPECT_TRUE(wildcard_match(L"\uFF28*.TXT", L"\uFF48OB.txt", fold));
    EXPECT_FALSE(wildcard_match(L"\uFF28*.TXT", L"\uFF48OB.txt"));
}

// A character beyond the BMP as Windows spells it, in two UTF-16 units, whatever the size of
// wchar_t here: "?" takes both, and a pattern never matches half of one.
TEST(WildcardMatch, ASurrogatePairIsOneCharacter) {
    const std::wstring smile = {wchar_t(0xD83D), wchar_t(0xDE00)};  // U+1F600
    const std::wstring high(1, wchar_t(0xD83D)), low(1, wchar_t(0xDE00));
    struct Case { std::wstring pattern, name; bool match; };
    const Case cases[] = {
        {L"?.TXT", smile + L".TXT", true},
        {L"??.TXT", smile + L".TXT", false},
        {L"?", smile, true},
        {L"??", smile, false},
        {L"A?B", L"A" + smile + L"B", true},
        {L"A??B", L"A" + smile + smile + L"B", true},
        {L"*?.TXT", L"A" + smile + L".TXT", true},
        {L"*X?.TXT", smile + L"X" + smile + L".TXT", true},
        // the second half of a pair is not a character of its own
        {L"*" + low, smile, false},
        {L"*" + low + L".TXT", L"A" + smile + L".TXT", false},
        {L"*?" + low, smile + smile, false},
        // a half without its other is one unit, one character
        {L"?A", high + L"A", true},
        {L"?", low, true},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << "case " << (&c - cases);
}

TEST(WildcardBefore, LetterCaseDoesNotCountThenTheUnitsDecide) {
    std::vector<std::wstring> names = {L"b.TXT", L"A.TXT", L"hob.txt", L"HOB.TXT", L"Hob.TXT", L"a.TXT", L"AB.TXT",
                                       L"_X.TXT"};
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return wildcard_before(a, b); });
    // "_" (0x5F) sorts after the letters once they are folded to upper case (0x41..0x5A)
    const std::vector<std::wstring> want = {L"A.TXT", L"a.TXT", L"AB.TXT", L"b.TXT", L"HOB.TXT",
                                            L"Hob.TXT", L"hob.txt", L"_X.TXT"};
    EXPECT_EQ(names, want);
}

struct FakeFolders {
    std::map<std::wstring, std::vector<std::wstring>> folders;
    std::vector<std::wstring> listed;
    FolderNames system() {
        FolderNames s;
        s.list = [this](const std::wstring& folder) {
            listed.push_back(folder);
            auto it = folders.find(folder);
            return it == folders.end() ? std::vector<std::wstring>() : it->second;
        };
        // a name holding "\u00FC" (u umlaut) has no Shift-JIS form
        s.sjis_holds = [](const std::wstring& name) { return name.find(L'\u00FC') == std::wstring::npos; };
        return s;
    }
};

std::vector<TypedArgument> typed(std::initializer_list<TypedArgument> args) { return args; }

TEST(ExpandOperands, MatchesSortedAndOnlyWhereFlagged) {
    FakeFolders fs;
    fs.folders[L""] = {L".", L"..", L"hob.txt", L"HOB.TXTBAK", L"HOB.TXT~", L"A.TXT", L"Q7.Txt", L"M\u00FCLLER.TXT",
                       L"-X.TXT"};
    fs.folders[L"B:\\MSG\\"] = {L"HOB.TXT", L"CHAT.TXT"};
    fs.folders[L"\\\\?\\Z:\\M\\"] = {L"HOB.TXT"};
    std::vector<std::wstring> skipped;
    const auto out = expand_operands(typed({{L"telka.exe", false},
                                            {L"-*", false},         // an option, which the driver leaves as typed
                                            {L"*.TXT", true},
                                            {L"B:\\MSG\\*.TXT", true},
                                            {L"\"*.TXT\"", false},  // quoted: the name as typed
                                            {L"NONE*.TXT", true},   // no match: as typed
                                            {L"--", false},
                                            {L"-*.TXT", true},      // an operand (after "--")
                                            {L"\\\\?\\Z:\\M\\*.TXT", true}}),  // its "?" is no wildcard
                                     fs.system(), skipped);
    const std::vector<std::wstring> want = {L"telka.exe", L"-*",          L"-X.TXT",        L"A.TXT",
                                            L"hob.txt",   L"Q7.Txt",      L"B:\\MSG\\CHAT.TXT", L"B:\\MSG\\HOB.TXT",
                                            L"\"*.TXT\"", L"NONE*.TXT",   L"--",            L"-X.TXT",
                                            L"\\\\?\\Z:\\M\\HOB.TXT"};
    EXPECT_EQ(out, want);
    const std::vector<std::wstring> want_skipped = {L"M\u00FCLLER.TXT"};
    EXPECT_EQ(skipped, want_skipped);
}

// Letters beyond A to Z that Shift-JIS holds (Greek, Cyrillic, full-width) differ in case as the
// system's table says: they match and sort by it.
TEST(ExpandOperands, LetterCaseOutsideAToZAsTheSystemFoldsIt) {
    FakeFolders fs;
    fs.folders[L""] = {L"\u03B1\u03B2.TXT", L"\u0391\u0392.txt", L"\u044F.TXT", L"\uFF48OB.TXT", L"\u0393.TXT",
                       L"\uFF29.DAT", L"\uFF48.DAT"};
    FolderNames system = fs.system();
    system.fold = [](wchar_t c) -> wchar_t {
        if ((c >= 0x03B1 && c <= 0x03C9) || (c >= 0x0430 && c <= 0x044F)) return static_cast<wchar_t>(c - 0x20);
        if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<wchar_t>(c - 0x20);
        return fold_ascii(c);
    };
    struct Case { const wchar_t* typed; std::vector<std::wstring> want; };
    const Case cases[] = {
        {L"\u0391*.TXT", {L"\u0391\u0392.txt", L"\u03B1\u03B2.TXT"}},  // sorted alike, then by the units
        {L"?\u03B2.txt", {L"\u0391\u0392.txt", L"\u03B1\u03B2.TXT"}},
        {L"\u042F.*", {L"\u044F.TXT"}},
        {L"\uFF28O*", {L"\uFF48OB.TXT"}},
        {L"\u03B3*", {L"\u0393.TXT"}},
        {L"*.DAT", {L"\uFF48.DAT", L"\uFF29.DAT"}},  // h before I, as folded: not by their units
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> skipped;
        std::vector<std::wstring> want = {L"telka"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(expand_operands(typed({{L"telka", false}, {c.typed, true}}), system, skipped), want)
            << "case " << (&c - cases);
    }
}

#if defined(_WIN32)
// The system's own table, as telka.exe expands wildcards with it.
TEST(ExpandOperands, TheSystemFoldsLettersBeyondAToZ) {
    const FoldCase fold = system_folder_names().fold;
    for (const auto& [lower, upper] : std::vector<std::pair<wchar_t, wchar_t>>{
             {L'a', L'A'}, {L'\u03B1', L'\u0391'}, {L'\u044F', L'\u042F'}, {L'\uFF48', L'\uFF28'}}) {
        EXPECT_EQ(fold(lower), fold(upper)) << static_cast<unsigned>(lower);
    }
    EXPECT_NE(fold(L'\u03B1'), fold(L'\u03B2'));
}
#endif

TEST(ExpandOperands, OnlyTheLastPartIsExpanded) {
    FakeFolders fs;
    fs.folders[L"D*\\"] = {L"HOB.TXT"};
    std::vector<std::wstring> skipped;
    const auto out = expand_operands(typed({{L"telka", false}, {L"D*\\HOB.TXT", true}, {L"D*\\*.TXT", true}}),
                                     fs.system(), skipped);
    const std::vector<std::wstring> want = {L"telka", L"D*\\HOB.TXT", L"D*\\*.TXT"};
    EXPECT_EQ(out, want);
    EXPECT_TRUE(fs.listed.empty());
}

TEST(ExpandOperands, ANameThatCannotBeShiftJisIsSkippedNotTheRun) {
    FakeFolders fs;
    fs.folders[L"x:"] = {L"\u00FC.TXT"};
    std::vector<std::wstring> skipped;
    const auto out = expand_operands(typed({{L"telka", false}, {L"x:*.TXT", true}}), fs.system(), skipped);
    // the only match was skipped: no operand is left, rather than a missing "*.TXT"
    const std::vector<std::wstring> want = {L"telka"};
    EXPECT_EQ(out, want);
    const std::vector<std::wstring> want_skipped = {L"x:\u00FC.TXT"};
    EXPECT_EQ(skipped, want_skipped);
}

}  // namespace
}  // namespace telka
