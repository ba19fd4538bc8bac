/*
 * Checks the decisions made when a rewritten file takes the place of the old one on Windows: which
 * rename to use, what carries over from the old file, and what the user is told when something
 * cannot. Most of the logic runs against ScriptedCalls, so no real file is touched: a test loads
 * error numbers, stream names and file details, runs one function, then compares its result, the
 * list of lost attributes and the log of calls. The log proves the order of the steps and that
 * nothing further was tried after a failure. The tests of paths, owners, message texts and rename
 * targets need no script and pass plain values or a lambda.
 */
#include "system/windows_replace.h"

#include "console/status_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>

namespace telka::windows {
namespace {

// Each call answers as the test scripts it, and is written down; an unscripted call succeeds.
class ScriptedCalls final : public WindowsCalls {
public:
    // The keys must be spelled as answer() is given them; a key that matches no call is ignored
    // and that call succeeds. Each call takes one number from the front, so {0, 112} lets the
    // first call succeed and fails the second with 112.
    std::map<std::string, std::deque<unsigned long>> errors;  // by call: 0 succeeds, else fails so
    std::vector<std::wstring> streams;                        // what FindFirstStreamW/FindNextStreamW find
    BasicInfo old_info, new_info;
    std::vector<std::string> log;
    // What set_basic_info was last given, recorded even where that call is scripted to fail.
    BasicInfo set;
    // Pairs of source and target, added before the answer is known, so a failed copy is counted as
    // tried.
    std::vector<std::pair<std::wstring, std::wstring>> copied;
    std::optional<std::vector<std::string>> holders;  // of a stream that cannot be copied

    bool rename(bool posix, unsigned long& err) override { return answer(posix ? "rename posix" : "rename", err); }
    bool first_stream(std::wstring& name, unsigned long& err) override {
        // Starts the list over. A scripted error comes before the names are looked at, so the call
        // can fail although streams is filled.
        next_ = 0;
        if (!answer("first stream", err)) return false;
        return next(name, err);
    }
    bool next_stream(std::wstring& name, unsigned long& err) override {
        // An error here breaks the list off while names are still left, which is different from
        // reaching its end.
        if (!answer("next stream", err)) return false;
        return next(name, err);
    }
    bool copy_stream(const std::wstring& from, const std::wstring& to, Status& st) override {
        unsigned long err = 0;
        copied.emplace_back(from, to);
        if (answer("copy stream", err)) return true;
        st = {Status::other, error_text(err)};
        st.holders = holders;
        return false;
    }
    bool basic_info(bool of_new, BasicInfo& info, unsigned long& err) override {
        // The details are filled in even when the call is scripted to fail, so the code under test
        // has to go by the return value.
        info = of_new ? new_info : old_info;
        return answer(of_new ? "new info" : "old info", err);
    }
    bool set_compression(bool on, unsigned long& err) override { return answer(on ? "compress" : "uncompress", err); }
    bool set_basic_info(const BasicInfo& info, unsigned long& err) override {
        set = info;
        return answer("set info", err);
    }
    std::string error_text(unsigned long err) override { return "(error " + std::to_string(err) + ")"; }
    // Narrows each unit to one char, which keeps the text only for ASCII names such as those used
    // here.
    std::string name_text(const std::wstring& name) override { return std::string(name.begin(), name.end()); }

private:
    // Logs the call whether or not it succeeds, then takes the next scripted error. err is written
    // in both cases and is 0 on success.
    bool answer(const std::string& call, unsigned long& err) {
        log.push_back(call);
        auto& queue = errors[call];
        err = queue.empty() ? 0 : queue.front();
        if (!queue.empty()) queue.pop_front();
        return err == 0;
    }
    bool next(std::wstring& name, unsigned long& err) {
        // The comma operator stores kHandleEof and then returns false. This number marks the
        // regular end of the list; copy_streams must tell it from a real failure.
        if (next_ >= streams.size()) return err = kHandleEof, false;
        name = streams[next_++];
        return true;
    }
    // Index of the next name to hand out, shared by first_stream and next_stream.
    std::size_t next_ = 0;
};

using Log = std::vector<std::string>;

// The one refusal in `lost`, as the user reads it; "" where nothing is lost.
std::string refusal(const std::vector<LostAttribute>& lost) {
    if (lost.empty()) return "";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. An entry that is only a notice, with refused false, fails the test here.
    EXPECT_EQ(lost.size(), 1u);
    EXPECT_TRUE(lost[0].refused);
    return lost_text(lost[0]);
}

TEST(WindowsRename, PosixSemanticsThenTheClassicThenNeither) {
    struct Case {
        std::deque<unsigned long> posix, classic;
        Renamed want;
        unsigned long err;
        Log calls;
    };
    // Errors saying that the drive does not know the POSIX form lead on to the classic rename, and
    // err then comes from that second call. If the classic one is unknown too, as with
    // kInvalidFunction, the result is neither; kAccessDenied from it is a plain failure.
    const Case cases[] = {
        {{}, {}, Renamed::done, 0, {"rename posix"}},
        // Wine 8 and drives before Windows 10 1607: error 87, the classic rename
        {{kInvalidParameter}, {}, Renamed::done, 0, {"rename posix", "rename"}},
        {{kInvalidLevel}, {}, Renamed::done, 0, {"rename posix", "rename"}},
        // a real failure of the POSIX rename is the answer: the classic one is not tried
        {{kAccessDenied}, {}, Renamed::failed, kAccessDenied, {"rename posix"}},
        {{32}, {}, Renamed::failed, 32, {"rename posix"}},
        {{kNotSupported}, {kAccessDenied}, Renamed::failed, kAccessDenied, {"rename posix", "rename"}},
        // a drive with neither (some network file systems)
        {{kNotSupported}, {kInvalidFunction}, Renamed::neither, kInvalidFunction, {"rename posix", "rename"}},
    };
    for (const Case& c : cases) {
        ScriptedCalls calls;
        calls.errors["rename posix"] = c.posix;
        calls.errors["rename"] = c.classic;
        // No case expects 99, so a path that leaves err unwritten is caught.
        unsigned long err = 99;
        EXPECT_EQ(rename_through_handle(calls, err), c.want) << "case " << (&c - cases);
        EXPECT_EQ(err, c.err) << "case " << (&c - cases);
        EXPECT_EQ(calls.log, c.calls) << "case " << (&c - cases);
    }
}

TEST(WindowsStreams, EachNamedStreamIsCopiedByAPathThatIsNoDrive) {
    ScriptedCalls calls;
    // "::$DATA" is the unnamed stream, the file's content, which is not copied here: three streams
    // are listed and two are copied.
    calls.streams = {L"::$DATA", L":Zone.Identifier:$DATA", L":tag:$DATA"};
    std::vector<LostAttribute> lost;
    ASSERT_TRUE(copy_streams(calls, L"A", L"sub\\A.TMP", lost)) << refusal(lost);
    // "A:Zone.Identifier" would be read as a path on drive A, so a bare name gets ".\" in front.
    // The target already has a folder part and stays as it is.
    const std::vector<std::pair<std::wstring, std::wstring>> want = {
        {L".\\A:Zone.Identifier:$DATA", L"sub\\A.TMP:Zone.Identifier:$DATA"},
        {L".\\A:tag:$DATA", L"sub\\A.TMP:tag:$DATA"}};
    EXPECT_EQ(calls.copied, want);
}

TEST(WindowsStreams, NoneToKeepOrOneLost) {
    {  // FAT, or a network drive: no streams at all
        ScriptedCalls calls;
        // On the first call this error means that there is nothing to keep, so the copy succeeds.
        // kAccessDenied at the same place, further down, is a refusal.
        calls.errors["first stream"] = {kInvalidParameter};
        std::vector<LostAttribute> lost;
        EXPECT_TRUE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_TRUE(lost.empty());
        EXPECT_TRUE(calls.copied.empty());
    }
    {  // only the content
        ScriptedCalls calls;
        calls.streams = {L"::$DATA"};
        std::vector<LostAttribute> lost;
        EXPECT_TRUE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_TRUE(lost.empty());
        EXPECT_TRUE(calls.copied.empty());
    }
    {  // the list cannot be read
        ScriptedCalls calls;
        calls.errors["first stream"] = {kAccessDenied};
        std::vector<LostAttribute> lost;
        EXPECT_FALSE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_EQ(refusal(lost), "its alternate data streams cannot be kept: (error 5)");
    }
    {  // the second stream cannot be written: it is named, and the rest is not tried
        ScriptedCalls calls;
        calls.streams = {L":one:$DATA", L":two:$DATA", L":three:$DATA"};
        // The 0 is for :one: and the 112 for :two:. The failed attempt is recorded as well, hence
        // two entries in copied and none for :three:.
        calls.errors["copy stream"] = {0, 112};
        std::vector<LostAttribute> lost;
        EXPECT_FALSE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_EQ(refusal(lost), "its alternate data stream :two:$DATA cannot be kept: (error 112)");
        EXPECT_EQ(calls.copied.size(), 2u);
    }
    {  // held by another program, which is named
        ScriptedCalls calls;
        calls.streams = {L":one:$DATA"};
        calls.errors["copy stream"] = {32};
        // The names travel in the Status that copy_stream fills on failure and end up after "held
        // by" in the text.
        calls.holders = std::vector<std::string>{"edit.exe (12)"};
        std::vector<LostAttribute> lost;
        EXPECT_FALSE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_EQ(refusal(lost), "its alternate data stream :one:$DATA cannot be kept: (error 32); held by edit.exe (12)");
    }
    {  // the list breaks off: not taken for its end
        ScriptedCalls calls;
        calls.streams = {L":one:$DATA", L":two:$DATA"};
        // :one: is copied before the error comes. Only kHandleEof may end the list quietly;
        // otherwise :two: would be lost without a word.
        calls.errors["next stream"] = {kAccessDenied};
        std::vector<LostAttribute> lost;
        EXPECT_FALSE(copy_streams(calls, L"HOB.TXT", L"HOB.TMP", lost));
        EXPECT_EQ(refusal(lost), "its alternate data streams cannot be kept: (error 5)");
    }
}

TEST(WindowsStreams, StreamPaths) {
    EXPECT_EQ(stream_path(L"A", L":Zone.Identifier:$DATA"), L".\\A:Zone.Identifier:$DATA");
    EXPECT_EQ(stream_path(L"HOB.TXT", L":s:$DATA"), L".\\HOB.TXT:s:$DATA");
    // A name that already has a drive or a folder part, with either kind of slash, gets no prefix:
    // ".\B:A" would no longer name the file A on drive B.
    EXPECT_EQ(stream_path(L"B:A", L":s:$DATA"), L"B:A:s:$DATA");
    EXPECT_EQ(stream_path(L"sub/A", L":s:$DATA"), L"sub/A:s:$DATA");
    EXPECT_EQ(stream_path(L"\\\\?\\Z:\\m\\A", L":s:$DATA"), L"\\\\?\\Z:\\m\\A:s:$DATA");
}

TEST(WindowsFolders, ALongFormPrefixIsTakenAsItStands) {
    EXPECT_EQ(folder_to_open(L""), L".");
    EXPECT_EQ(folder_to_open(L"B:"), L"B:.");
    EXPECT_EQ(folder_to_open(L"msgs\\"), L"msgs\\.");
    // Windows does not resolve "." in a path that begins with "\\?\", so an added dot would be
    // taken as the name of an entry in the folder.
    EXPECT_EQ(folder_to_open(L"\\\\?\\Z:\\msgs\\"), L"\\\\?\\Z:\\msgs\\");
    EXPECT_EQ(folder_to_open(L"\\\\?\\UNC\\host\\share\\"), L"\\\\?\\UNC\\host\\share\\");
}

TEST(WindowsBasicInfo, CreationTimeAndTheAttributesOneSets) {
    ScriptedCalls calls;
    calls.old_info = {1234567, kHidden | kArchive | 0x1 /* read-only, refused before */ | 0x10000 /* virtual */};
    calls.new_info = {999, kArchive};
    std::vector<LostAttribute> lost;
    ASSERT_TRUE(copy_basic_info(calls, lost)) << refusal(lost);
    EXPECT_EQ(calls.set.creation, 1234567);
    // Of the four bits in old_info only hidden and archive are passed on; 0x1 and 0x10000 are
    // filtered out.
    EXPECT_EQ(calls.set.attributes, kHidden | kArchive);
    // Neither file is compressed, so no compression call appears between reading the details and
    // setting them.
    EXPECT_EQ(calls.log, (Log{"old info", "new info", "set info"}));

    ScriptedCalls plain;  // no attribute at all: "normal", as 0 would leave the new file's
    plain.new_info = {0, kArchive};
    // lost is the list used above, so the check that follows also shows that the first copy
    // reported nothing.
    ASSERT_TRUE(copy_basic_info(plain, lost));
    EXPECT_TRUE(lost.empty());
    EXPECT_EQ(plain.set.attributes, kNormal);
}

TEST(WindowsBasicInfo, CompressionMadeAlikeEncryptionRefusedFailuresNamed) {
    struct Case {
        // old_attrs belong to the file being replaced, new_attrs to the work file that takes its
        // place.
        std::uint32_t old_attrs, new_attrs;
        std::map<std::string, std::deque<unsigned long>> errors;
        bool ok;
        std::string reason;
        Log calls;
    };
    // Compression is changed only where the two files differ, and before the other details are
    // set. Encryption is refused with error 50 although no call was scripted to fail: the log ends
    // after the two reads. A failure at any step keeps the later ones from running.
    const Case cases[] = {
        {kCompressed, 0, {}, true, "", {"old info", "new info", "compress", "set info"}},
        // a compressed folder makes the work file compressed: it is made plain again
        {0, kCompressed, {}, true, "", {"old info", "new info", "uncompress", "set info"}},
        {kCompressed, 0, {{"compress", {kNotSupported}}}, false, "its compression cannot be kept: (error 50)",
         {"old info", "new info", "compress"}},
        {kEncrypted, 0, {}, false, "its encryption cannot be kept: (error 50)", {"old info", "new info"}},
        {0, 0, {{"old info", {kAccessDenied}}}, false, "its attributes and creation time cannot be kept: (error 5)",
         {"old info"}},
        {0, 0, {{"new info", {6}}}, false, "its attributes and creation time cannot be kept: (error 6)",
         {"old info", "new info"}},
        {0, 0, {{"set info", {kAccessDenied}}}, false, "its attributes and creation time cannot be kept: (error 5)",
         {"old info", "new info", "set info"}},
    };
    for (const Case& c : cases) {
        ScriptedCalls calls;
        calls.old_info.attributes = c.old_attrs;
        calls.new_info.attributes = c.new_attrs;
        calls.errors = c.errors;
        std::vector<LostAttribute> lost;
        EXPECT_EQ(copy_basic_info(calls, lost), c.ok) << "case " << (&c - cases);
        EXPECT_EQ(refusal(lost), c.reason) << "case " << (&c - cases);
        EXPECT_EQ(calls.log, c.calls) << "case " << (&c - cases);
    }
}

TEST(WindowsOwner, AUserWhoMayNotGiveItAwayIsToldTheFileIsTheirs) {
    // These three errors mean that the user may not give the file away. The function returns true,
    // so the replacement can go on, and it leaves a notice instead of a refusal.
    for (unsigned long err : {kInvalidOwner, kAccessDenied, kPrivilegeNotHeld}) {
        std::vector<LostAttribute> lost;
        EXPECT_TRUE(owner_not_given(err, "BUILTIN\\Administrators", {Status::other, "(error " + std::to_string(err) + ")"},
                                    lost));
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_FALSE(lost[0].refused);
        // The doubled parentheses are expected: the notice puts its own pair around the status
        // text, which here already has one.
        EXPECT_EQ(lost_text(lost[0]), "its owner BUILTIN\\Administrators is not kept ((error " + std::to_string(err) +
                                          ")): the rewritten file is yours");
    }
    std::vector<LostAttribute> lost;
    // Any other error, such as 87, returns false and leaves a refusal, whose text gives the error
    // but not the owner "X".
    EXPECT_FALSE(owner_not_given(87, "X", {Status::other, "(error 87)"}, lost));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_TRUE(lost[0].refused);
    EXPECT_EQ(lost_text(lost[0]), "its owner cannot be kept: (error 87)");
}

}  // namespace
}  // namespace telka::windows

namespace telka::windows {
namespace {

TEST(WindowsSystemText, WhatEndsItGoesBeforeTheNumber) {
    struct Case { const char* text; const char* want; };
    // Line ends, blanks and the full stop go together: "Access is denied. \r\n" loses four
    // characters. Shift-JIS has to be read from the start of the text, because a second byte can
    // have the same value as a first byte; looking only at the last two bytes would cut the "B"
    // case short.
    const Case cases[] = {
        {"The system cannot find the file specified.\r\n", "The system cannot find the file specified"},
        // "指定されたファイルが見つかりません。" in Shift-JIS: its ideographic full stop goes
        {"\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82"
         "\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\r\n",
         "\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82"
         "\xE8\x82\xDC\x82\xB9\x82\xF1"},
        {"\x81\x42", ""},
        // "..." then "B" after a character whose second byte is 0x81 ("\x88\x81"): no full stop
        {"x\x88\x81\x42", "x\x88\x81\x42"},
        {"Access is denied. \r\n", "Access is denied"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(system_text_trimmed(c.text), c.want) << "case " << (&c - cases);
}

}  // namespace
}  // namespace telka::windows

namespace telka::windows {
namespace {

TEST(WindowsRenameTarget, TheFoldersSpellingOnlyWhereItIsTheFileOpened) {
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    bool same = true;
    // Writes down each pair it is asked about and answers with same, captured by reference, so
    // changing that variable changes the later answers.
    auto same_file = [&](const std::wstring& a, const std::wstring& b) {
        asked.emplace_back(a, b);
        return same;
    };
    // the folder spells it Hob.txt: the name keeps its letter case
    EXPECT_EQ(rename_target(L"msgs\\HOB.TXT", L"Hob.txt", same_file), L"msgs\\Hob.txt");
    ASSERT_EQ(asked.size(), 1u);
    // The folder's spelling is asked about first and the opened path second. Only the last part of
    // the path is exchanged; "msgs\" stays.
    EXPECT_EQ(asked[0], std::make_pair(std::wstring(L"msgs\\Hob.txt"), std::wstring(L"msgs\\HOB.TXT")));
    // a case-sensitive folder holding HOB.TXT and hob.txt: the other file is never the target
    same = false;
    // Taking the folder's spelling here would rename over a different file, so the path stays as
    // it was opened.
    EXPECT_EQ(rename_target(L"msgs\\HOB.TXT", L"hob.txt", same_file), L"msgs\\HOB.TXT");
    EXPECT_EQ(rename_target(L"B:HOB.TXT", L"hob.txt", same_file), L"B:HOB.TXT");
    // spelled alike, or not listed: nothing to ask
    asked.clear();
    EXPECT_EQ(rename_target(L"HOB.TXT", L"HOB.TXT", same_file), L"HOB.TXT");
    EXPECT_EQ(rename_target(L"HOB.TXT", L"", same_file), L"HOB.TXT");
    // The earlier questions were cleared before these two calls, so an empty list proves that
    // neither of them asked.
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace telka::windows
