#include "support/wildcards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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
