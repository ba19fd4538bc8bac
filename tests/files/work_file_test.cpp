// The safe replacement seen through the in-memory platform's record of calls: the order of the
// steps, every call failing in turn, and what is kept of owner, group and mode.
#include "files/work_file.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "system/platform_wrapper.h"

namespace telka {
namespace {

const std::string kConfig = "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n";

std::string message() {
    std::string m;
    for (int i = 0; i < 12; ++i) m += "DW;CHAT;subject " + std::to_string(i) + "\r\ntext\r\n*SIG*\r\n/ES\r\n";
    return m;
}

struct WriteBack : ::testing::Test {
    MemoryPlatform fs;
    FaultPlatform faults{fs};  // the record of the calls made on fs, and the faults injected there
    const std::string old_text = message();

    void SetUp() override { prepare(fs); }
    void prepare(MemoryPlatform& p) {
        p.put("TELKA.CFG", kConfig);
        p.put("HOB.TXT", old_text);
    }
    static int run(Platform& p, const BufferTuning& tuning = {}) {
        Console console;
        const char* argv[] = {"telka", "--seed", "1", "HOB.TXT", nullptr};
        return run_guarded(4, argv, {p, console, tuning});
    }
    std::size_t at(const std::string& call) const {
        auto it = std::find(faults.log.begin(), faults.log.end(), call);
        EXPECT_NE(it, faults.log.end()) << call << " was not made";
        return static_cast<std::size_t>(it - faults.log.begin());
    }
};

// A work file of a few buffers is synced while it is written, beside the writes. Those syncs
// end before the file is committed, and one that fails ends the run as the final sync does,
// though the system would let a sync after it succeed: a failed write-back is told only once.
// A platform whose syncs would hold the writes up syncs the file once, when it is written.
TEST_F(WriteBack, SyncsBehindTheWritesAndAFailedOneEndsTheRun) {
    struct SyncsHoldWritesUp final : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        bool syncs_beside_writes() override { return false; }
    };
    std::string big;
    while (big.size() < 3 * kBufferSize) big += old_text;
    MemoryPlatform plain;
    plain.put("TELKA.CFG", kConfig);
    plain.put("HOB.TXT", big);
    ASSERT_EQ(run(plain), 0) << plain.err;
    const std::string expected = plain.bytes("HOB.TXT");
    BufferTuning often;
    often.sync_behind = 4096;
    enum Case { kSyncs, kFirstFails, kHeldUp };
    for (Case c : {kSyncs, kFirstFails, kHeldUp}) {
        SCOPED_TRACE(c);
        MemoryPlatform p;
        p.threads = true;
        p.put("TELKA.CFG", kConfig);
        p.put("HOB.TXT", big);
        FaultPlatform f(p);
        SyncsHoldWritesUp held_up(f);
        if (c == kFirstFails) f.fail_at("sync", 1);
        const int status = run(c == kHeldUp ? static_cast<Platform&>(held_up) : f, often);
        if (c == kFirstFails) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(p.err.find("telka: HOB.TMP: sync failed: injected failure of sync\n"), std::string::npos) << p.err;
            EXPECT_EQ(p.bytes("HOB.TXT"), big);
            EXPECT_FALSE(p.has("HOB.TMP"));
            continue;
        }
        ASSERT_EQ(status, 0) << p.err;
        EXPECT_EQ(p.bytes("HOB.TXT"), expected);
        if (c == kSyncs) EXPECT_GE(f.calls["sync"], 2) << "a sync behind, and the final one";
        else EXPECT_EQ(f.calls["sync"], 1);
        const auto rename = std::find(f.log.begin(), f.log.end(), "rename_over HOB.TMP HOB.TXT");
        ASSERT_NE(rename, f.log.end());
        EXPECT_EQ(std::find(rename, f.log.end(), "sync HOB.TMP"), f.log.end()) << "a sync after the rename";
    }
}

// A middling work file is synced behind its writes every quarter of its size, not only every
// 32 MB; one under 4 MB never is.
TEST_F(WriteBack, AMiddlingWorkFileIsSyncedBehindEveryQuarter) {
    for (std::size_t size : {std::size_t{3} << 20, std::size_t{8} << 20}) {
        SCOPED_TRACE(size);
        std::string text;
        while (text.size() < size) text += old_text;
        MemoryPlatform p;
        p.threads = true;
        p.put("TELKA.CFG", kConfig);
        p.put("HOB.TXT", text);
        FaultPlatform f(p);
        f.keep_log = false;
        ASSERT_EQ(run(f), 0) << p.err;
        EXPECT_EQ(f.calls["sync"], size < kSyncBehindLeast ? 1 : 2) << "the final sync, and one behind a quarter in";
    }
}

TEST_F(WriteBack, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    ASSERT_EQ(run(faults), 0) << fs.err;
    EXPECT_NE(fs.bytes("HOB.TXT"), old_text);
    EXPECT_FALSE(fs.has("HOB.TMP"));
    const std::size_t rename = at("rename_over HOB.TMP HOB.TXT");
    EXPECT_LT(at("set_mode HOB.TMP"), at("sync HOB.TMP"));
    EXPECT_LT(at("sync HOB.TMP"), rename);
    EXPECT_GT(at("sync_folder ."), rename);
    // the guard goes only once the work file is in place, and no signal falls in between
    std::size_t last_end_guard = 0;
    for (std::size_t i = 0; i < faults.log.size(); ++i)
        if (faults.log[i] == "keep_on_signal") last_end_guard = i;
    EXPECT_GT(last_end_guard, rename);
    std::size_t held = rename, released = rename;
    while (held > 0 && faults.log[held] != "hold_signals on") --held;
    while (released < faults.log.size() && faults.log[released] != "hold_signals off") ++released;
    EXPECT_LT(released, faults.log.size());
    for (std::size_t i = held; i < released; ++i) EXPECT_NE(faults.log[i], "hold_signals off");
    EXPECT_LT(last_end_guard, released);
    EXPECT_EQ(fs.signals_held(), 0);
    EXPECT_EQ(fs.open_handles(), 0u);
}

TEST_F(WriteBack, WhatTheFileHadIsCopiedWhileTheFileIsHeldAndBeforeTheRename) {
    ASSERT_EQ(run(faults), 0) << fs.err;
    const std::size_t copied = at("copy_attributes HOB.TXT HOB.TMP");
    const std::size_t rename = at("rename_over HOB.TMP HOB.TXT");
    EXPECT_LT(copied, at("sync HOB.TMP"));
    // the message file is opened for the scan, and again to be held until the replacement
    std::vector<std::size_t> opens, closes;
    for (std::size_t i = 0; i < faults.log.size(); ++i) {
        if (faults.log[i] == "open_read HOB.TXT") opens.push_back(i);
        if (faults.log[i] == "close HOB.TXT") closes.push_back(i);
    }
    ASSERT_EQ(opens.size(), 2u);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_LT(opens[1], closes[0]) << "held before the scan lets go";
    EXPECT_GT(closes[1], copied);
    EXPECT_GT(closes[1], at("sync HOB.TMP"));
    EXPECT_LT(closes[1], rename);
    // and the last look at it comes after it is let go
    bool looked = false;
    for (std::size_t i = closes[1]; i < rename; ++i) looked |= faults.log[i] == "identity_of_name HOB.TXT";
    EXPECT_TRUE(looked);
}

TEST_F(WriteBack, WhatCannotBeKeptLeavesTheFileAsItWasAndIsSaid) {
    faults.fail_at("copy_attributes", 1);
    EXPECT_EQ(run(faults), 1);
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);
    EXPECT_FALSE(fs.has("HOB.TMP"));
    EXPECT_NE(fs.err.find("telka: HOB.TXT: injected failure of copy_attributes; it is left unchanged\n"),
              std::string::npos) << fs.err;
    EXPECT_EQ(fs.err.find("File can not created"), std::string::npos) << "nothing failed to be created";
    EXPECT_EQ(faults.calls.count("rename_over"), 0u);
    EXPECT_EQ(fs.open_handles(), 0u);
}

TEST_F(WriteBack, EveryFailingCallKeepsThePromise) {
    // on a network file system too, where the content is read again
    for (bool network : {false, true}) {
        MemoryPlatform clean;
        prepare(clean);
        clean.network = network;
        FaultPlatform counted(clean);
        ASSERT_EQ(run(counted), 0);
        const std::string new_text = clean.bytes("HOB.TXT");
        const auto calls = counted.calls;
        int runs = 0;
        for (const auto& [op, count] : calls) {
            for (long n = 1; n <= count; ++n) {
                MemoryPlatform p;
                prepare(p);
                p.network = network;
                FaultPlatform f(p);
                f.fail_at(op, n);
                int status = run(f);
                ++runs;
                SCOPED_TRACE(op + ":" + std::to_string(n));
                if (status == 0) {
                    EXPECT_EQ(p.bytes("HOB.TXT"), new_text);
                } else {
                    EXPECT_TRUE(status == 1 || status == 2) << status;
                    EXPECT_EQ(p.bytes("HOB.TXT"), old_text) << p.err;
                    EXPECT_FALSE(p.err.empty());
                }
                if (p.has("HOB.TMP")) {
                    EXPECT_NE(p.err.find("cannot remove the work file"), std::string::npos) << p.err;
                }
                EXPECT_EQ(p.open_handles(), 0u);
                EXPECT_TRUE(p.guarded().empty() || p.has("HOB.TMP"));
                EXPECT_EQ(p.signals_held(), 0);
            }
        }
        EXPECT_GT(runs, 30);
    }
}

// A file system that keeps a write error for the close (NFS, SMB, FUSE) tells it before the
// rename, where it can still keep the old text; a dry run's standard output the same.
TEST_F(WriteBack, AFailingCloseIsMetBeforeTheRename) {
    faults.fail_at("flush_close", 1);
    EXPECT_EQ(run(faults), 1);
    EXPECT_EQ(fs.err, "telka: HOB.TMP: close failed: injected failure of flush_close\n");
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);
    EXPECT_FALSE(fs.has("HOB.TMP"));
    EXPECT_EQ(std::count(faults.log.begin(), faults.log.end(), "rename_over HOB.TMP HOB.TXT"), 0);

    for (const std::string& file : {std::string("HOB.TXT"), std::string("SHORT.TXT")}) {
        for (const char* option : {"-n", "--check"}) {
            MemoryPlatform dry;
            prepare(dry);
            dry.put("TELKA.CFG", kConfig + "SHORT\r\nEND\r\n");
            dry.put("SHORT.TXT", "DW;CHAT;s\r\n*SIG*\r\n/ES\r\n");
            FaultPlatform f(dry);
            f.fail_from("flush_close", 1, "stdout");
            Console console;
            const char* argv[] = {"telka", "-q", option, file.c_str(), nullptr};
            EXPECT_EQ(run_guarded(4, argv, {f, console}), 1) << file << " " << option;
            EXPECT_NE(dry.err.find("standard output: close failed: injected failure of flush_close\n"), std::string::npos)
                << dry.err;
        }
    }
}

// What a message can say where the file system leaves telka in doubt: a rename whose answer is
// an I/O error may have been made; a work file whose number changed is left where it is.
TEST_F(WriteBack, MessagesSayOnlyWhatIsKnown) {
    faults.fail_at("rename_over", 1, Status::io);
    EXPECT_EQ(run(faults), 1);
    EXPECT_EQ(fs.err, "telka: HOB.TXT: the rename failed: Input/output error; telka cannot tell whether it holds the "
                      "old text or the new: look at HOB.TXT\n");
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);
    EXPECT_FALSE(fs.has("HOB.TMP")) << "still the run's own: removed";

    MemoryPlatform renumbered;
    prepare(renumbered);
    FaultPlatform watched(renumbered);
    watched.on_call = [&renumbered, synced = false](const std::string& op, const std::string& what, long) mutable {
        synced |= op == "sync" && what == "HOB.TMP";
        if (synced && op == "identity_of_name" && what == "HOB.TMP") renumbered.numbers_per_look = true;
        return false;
    };
    EXPECT_EQ(run(watched), 1);
    EXPECT_EQ(renumbered.err, "telka: HOB.TXT: the file named HOB.TMP is not the work file telka wrote (another was "
                              "put there, or the file system gives its files new numbers); telka leaves it there: look "
                              "at it, and remove it; it is left unchanged\n");
    EXPECT_EQ(renumbered.bytes("HOB.TXT"), old_text);
    EXPECT_TRUE(renumbered.has("HOB.TMP"));
    EXPECT_EQ(renumbered.open_handles(), 0u);
}

// Another program moves the work file away after the last look at its name and puts a file of
// its own there, which the rename then installs: the run says what the name holds now, by its
// number, or on a network file system, where the number may be the path's, by its content.
TEST_F(WriteBack, AFilePutAtTheWorkFilesNameJustBeforeTheRenameIsSaid) {
    MemoryPlatform clean;
    prepare(clean);
    ASSERT_EQ(run(clean), 0) << clean.err;
    const std::string new_text = clean.bytes("HOB.TXT");
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        MemoryPlatform p;
        prepare(p);
        p.network = network;
        p.user_names[1000] = "mallory";
        FaultPlatform f(p);
        f.on_call = [&p, network](const std::string& op, const std::string&, long) {
            if (op != "rename_over") return false;
            const std::uint64_t ino = p.file("HOB.TMP").ino;
            Status st;
            p.link("HOB.TMP", "moved");
            p.remove("HOB.TMP", st);
            p.put("HOB.TMP", "14 bytes here\n");
            if (network) p.file("HOB.TMP").ino = ino;
            return false;
        };
        EXPECT_EQ(run(f), 1);
        EXPECT_EQ(p.err, "telka: HOB.TXT: another file was put at HOB.TMP just before the rename, and was renamed in "
                         "its place: HOB.TXT now holds that file (14 bytes, owned by mallory), and neither its old text "
                         "nor the new one; telka's new text may be elsewhere in the folder, under another name: look "
                         "at the folder\n");
        EXPECT_EQ(p.bytes("HOB.TXT"), "14 bytes here\n");
        EXPECT_EQ(p.bytes("moved"), new_text);
        EXPECT_FALSE(p.has("HOB.TMP"));
        EXPECT_EQ(p.open_handles(), 0u);
        EXPECT_EQ(p.guarded(), "") << "a signal would remove what has the work file's name";
    }
}

// A write or a sync that fails on a network file system, after a file of another computer's run
// was put at the work file's name with the run's number: the run removes its work file only
// when its content shows it to be the run's own, and else leaves the name and says so.
TEST_F(WriteBack, OnANetworkFileSystemAFailedRunRemovesOnlyWhatItsContentShowsItsOwn) {
    const std::string left = "telka: HOB.TMP: the file named HOB.TMP is not the work file telka wrote (another was "
                             "put there, or the file system gives its files new numbers); telka leaves it there: look "
                             "at it, and remove it\n";
    struct Case { const char* op; bool replaced; const char* failed; };
    const Case cases[] = {
        {"write", true, "telka: HOB.TMP: write failed: injected failure of write\n"},
        {"sync", true, "telka: HOB.TMP: sync failed: injected failure of sync\n"},
        {"write", false, "telka: HOB.TMP: write failed: injected failure of write\n"},
        {"sync", false, "telka: HOB.TMP: sync failed: injected failure of sync\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.replaced ? ", HOB.TMP replaced" : ""));
        MemoryPlatform p;
        prepare(p);
        p.network = true;
        FaultPlatform f(p);
        f.on_call = [&p, &c](const std::string& op, const std::string& what, long) {
            if (op != c.op || what != "HOB.TMP") return false;
            if (c.replaced) {
                const std::uint64_t ino = p.file("HOB.TMP").ino;
                p.put("HOB.TMP", "another run's text\r\n");
                p.file("HOB.TMP").ino = ino;
            }
            return true;
        };
        EXPECT_EQ(run(f), 1);
        EXPECT_NE(p.err.find(c.failed), std::string::npos) << p.err;
        EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
        if (c.replaced) {
            EXPECT_NE(p.err.find(left), std::string::npos) << p.err;
            EXPECT_EQ(p.bytes("HOB.TMP"), "another run's text\r\n") << "another's file was removed";
        } else {
            EXPECT_EQ(p.err, c.failed);
            EXPECT_FALSE(p.has("HOB.TMP"));
        }
        EXPECT_EQ(p.open_handles(), 0u);
    }
}

// Where a number may be given by the path, a signal's handler cannot tell that the work file's
// name is still the run's: there the file is guarded so that a signal leaves it and says so,
// and after a failure its content is read again with the signals let through, as long as that
// takes; on a local disk it is removed by its number, and nothing is read again.
TEST_F(WriteBack, OnANetworkFileSystemASignalLeavesTheWorkFileAndWaitsForNoReading) {
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        MemoryPlatform p;
        prepare(p);
        p.network = network;
        FaultPlatform f(p);
        f.fail_at("sync", 1);
        std::string left;
        long reads = 0, held_reads = 0;
        f.on_call = [&](const std::string& op, const std::string& what, long) {
            if (op == "sync") left = p.left_on_signal();
            if (op == "read_at" && what == "HOB.TMP") {
                ++reads;
                held_reads += p.signals_held() > 0;
            }
            return false;
        };
        EXPECT_EQ(run(f), 1);
        EXPECT_EQ(p.err, "telka: HOB.TMP: sync failed: injected failure of sync\n");
        EXPECT_EQ(left, network ? "telka: HOB.TMP: ended by a signal; the work file is left in place, as on a network "
                                  "file system telka cannot tell at once that the file of that name is still its own: "
                                  "look at it, and remove it\n"
                                : "");
        EXPECT_EQ(reads > 0, network);
        EXPECT_EQ(held_reads, 0) << "a signal would wait for the reading";
        EXPECT_FALSE(p.has("HOB.TMP"));
        EXPECT_EQ(p.guarded(), "");
        EXPECT_EQ(p.signals_held(), 0);
    }
}

// Where a signal leaves the work file, the last reads of both files before the rename (as long
// as the files) let a signal through: one then ends the run with the message file as it was and
// the work file left with its message. The rename is held, and so are the looks by number made
// again just before it. The message file's reading after the rename is not held either.
TEST_F(WriteBack, OnANetworkFileSystemASignalDuringTheLastReadsEndsTheRunBeforeTheRename) {
    std::string big;
    while (big.size() < 3 * kBufferSize) big += old_text;
    MemoryPlatform p;
    p.put("TELKA.CFG", kConfig);
    p.put("HOB.TXT", big);
    p.network = true;
    FaultPlatform f(p);
    bool synced = false, renamed = false, held_at_rename = false;
    std::map<std::string, long> reads;  // before the rename, by file
    long held_reads = 0, reads_after = 0, held_reads_after = 0;
    std::set<std::string> left, guarded;
    bool kept = true;
    std::vector<std::string> looks;  // since the last read before the rename
    f.on_call = [&](const std::string& op, const std::string& what, long) {
        if (op == "sync" && what == "HOB.TMP") synced = true;
        if (!synced) return false;
        const bool held = p.signals_held() > 0;
        const bool read = (op == "read" || op == "read_at") && (what == "HOB.TXT" || what == "HOB.TMP");
        if (op == "rename_over") {
            renamed = true;
            held_at_rename = held;
        } else if (read && !renamed) {
            ++reads[what];
            held_reads += held;
            left.insert(p.left_on_signal());
            guarded.insert(p.guarded());
            kept = kept && p.bytes("HOB.TXT") == big;
            looks.clear();
        } else if (read) {
            ++reads_after;
            held_reads_after += held;
        } else if (!renamed && op.starts_with("identity_of_name")) {
            looks.push_back(what + (held ? " held" : " let through"));
        }
        return false;
    };
    ASSERT_EQ(run(f), 0) << p.err;
    EXPECT_NE(p.bytes("HOB.TXT"), big);
    EXPECT_GT(reads["HOB.TXT"], 3) << "the message file is read again, a buffer at a time";
    EXPECT_GT(reads["HOB.TMP"], 6) << "the work file is read again, by its handle and by its name";
    EXPECT_EQ(held_reads, 0) << "a signal would wait for the reading";
    EXPECT_EQ(left, std::set<std::string>{"telka: HOB.TMP: ended by a signal; the work file is left in place, as on a "
                                          "network file system telka cannot tell at once that the file of that name is "
                                          "still its own: look at it, and remove it\n"});
    EXPECT_EQ(guarded, std::set<std::string>{"HOB.TMP"});
    EXPECT_TRUE(kept) << "the message file was replaced before its last reading";
    EXPECT_TRUE(held_at_rename);
    EXPECT_EQ(looks, (std::vector<std::string>{"HOB.TXT held", "HOB.TMP held"}))
        << "the looks by number are not made again, held, between the last reading and the rename";
    EXPECT_GT(reads_after, 0);
    EXPECT_EQ(held_reads_after, 0);
    EXPECT_EQ(p.guarded(), "");
    EXPECT_EQ(p.signals_held(), 0);
    EXPECT_EQ(p.open_handles(), 0u);
}

// A rename made, whose answer was lost, after which the handle is stale (NFS's ESTALE): the
// message says what is known, and no word of a work file left where none is.
TEST_F(WriteBack, ARenameWhoseAnswerIsLostSaysNoWordOfAWorkFileThatIsNotThere) {
    struct AnswerLost final : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        bool renamed = false;
        bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override {
            renamed = PlatformWrapper::rename_over(h, folder, from, to, st);
            st = {Status::io, "Input/output error"};
            return false;
        }
        bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
            if (!renamed) return PlatformWrapper::identity_of_open(h, id, st);
            st = {Status::other, "Stale file handle"};
            return false;
        }
    };
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        MemoryPlatform p;
        prepare(p);
        p.network = network;
        AnswerLost lost(p);
        EXPECT_EQ(run(lost), 1);
        EXPECT_EQ(p.err, "telka: HOB.TXT: the rename failed: Input/output error; telka cannot tell whether it holds "
                         "the old text or the new: look at HOB.TXT\n");
        EXPECT_TRUE(lost.renamed);
        EXPECT_NE(p.bytes("HOB.TXT"), old_text);
        EXPECT_FALSE(p.has("HOB.TMP"));
        EXPECT_EQ(p.open_handles(), 0u);
    }
}

// On a network file system a number may be given by the path and a size kept in a cache: a
// file put at the work file's name has the run's number, and an edit on the server the old
// size and time. Only the content tells, read again by name just before the rename.
TEST_F(WriteBack, OnANetworkFileSystemTheContentIsReadAgain) {
    struct Case { const char* what; std::function<void(MemoryPlatform&)> meanwhile; int status; const char* told; };
    const Case cases[] = {
        {"nothing", [](MemoryPlatform&) {}, 0, ""},
        {"a file of another computer's run put at the work file's name, with its number",
         [](MemoryPlatform& p) {
             const std::uint64_t ino = p.file("HOB.TMP").ino;
             p.put("HOB.TMP", "another run's text\r\n");
             p.file("HOB.TMP").ino = ino;
         },
         1,
         "telka: HOB.TXT: the file named HOB.TMP is not the work file telka wrote (another was put there, or the "
         "file system gives its files new numbers); telka leaves it there: look at it, and remove it; it is left "
         "unchanged\n"},
        {"an edit on the server that the cached size and time hide",
         [](MemoryPlatform& p) { p.file("HOB.TXT").bytes[0] = 'X'; }, 1,
         "telka: HOB.TXT: the file changed while telka ran; run telka again; it is left unchanged\n"},
    };
    for (const Case& c : cases) {
        for (bool network : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (network ? ", network" : ", local"));
            MemoryPlatform p;
            prepare(p);
            p.network = network;
            FaultPlatform f(p);
            f.on_call = [&p, &c](const std::string& op, const std::string& what, long) {
                if (op == "sync" && what == "HOB.TMP") c.meanwhile(p);
                return false;
            };
            const std::string before = p.bytes("HOB.TXT");
            const int status = run(f);
            f.on_call = nullptr;
            // the message file is opened for the scan and to be held, and on a network twice more:
            // just before the rename, and its name once it is the new text (when the rename is made)
            EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "open_read HOB.TXT"), network ? 3 + (c.status == 0) : 2);
            if (!network) continue;  // a local file system's numbers and sizes tell (or the content is lost)
            EXPECT_EQ(status, c.status) << p.err;
            EXPECT_EQ(p.err, c.told);
            if (c.status) {
                EXPECT_EQ(p.bytes("HOB.TXT").substr(1), old_text.substr(1)) << "the new text was installed";
            }
            if (std::string(c.what).starts_with("a file of")) {
                EXPECT_EQ(p.bytes("HOB.TMP"), "another run's text\r\n") << "another's file is left alone";
            } else {
                EXPECT_FALSE(p.has("HOB.TMP"));
            }
            EXPECT_EQ(p.open_handles(), 0u);
        }
    }

    MemoryPlatform leftover;
    prepare(leftover);
    leftover.network = true;
    leftover.put("HOB.TMP", "a leftover\r\n");
    EXPECT_EQ(run(leftover), 1);
    EXPECT_NE(leftover.err.find("or it is the work file of a run on another computer"), std::string::npos) << leftover.err;
    EXPECT_EQ(leftover.bytes("HOB.TMP"), "a leftover\r\n");
}

// On a network file system (FUSE, NFS) a file put at the work file's name may be given the
// work file's number: one of the same size is told apart by its bytes, wherever they differ.
TEST_F(WriteBack, OnANetworkFileSystemAFileOfTheSameSizeAtTheWorkFilesNameIsNotInstalled) {
    struct Case { const char* what; std::function<void(std::string&)> change; };
    const Case cases[] = {
        {"its first byte", [](std::string& t) { t.front() = 'X'; }},
        {"a byte in the middle", [](std::string& t) { t[t.size() / 2] ^= 1; }},
        {"its last byte", [](std::string& t) { t.back() = 'X'; }},
        {"two bytes swapped", [](std::string& t) { std::swap(t[0], t[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform p;
        prepare(p);
        p.network = true;
        FaultPlatform f(p);
        std::string foreign;
        f.on_call = [&](const std::string& op, const std::string& what, long) {
            if (op != "sync" || what != "HOB.TMP") return false;
            const MemoryPlatform::File written = p.file("HOB.TMP");
            foreign = written.bytes;
            c.change(foreign);
            EXPECT_EQ(foreign.size(), written.bytes.size());
            p.put("HOB.TMP", foreign);
            p.file("HOB.TMP").ino = written.ino;
            p.file("HOB.TMP").mtime = written.mtime;
            p.file("HOB.TMP").ctime = written.ctime;
            return false;
        };
        EXPECT_EQ(run(f), 1);
        f.on_call = nullptr;
        EXPECT_NE(p.err.find("the file named HOB.TMP is not the work file telka wrote"), std::string::npos) << p.err;
        EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
        EXPECT_EQ(p.bytes("HOB.TMP"), foreign) << "another's file is left alone";
        EXPECT_EQ(p.open_handles(), 0u);
    }
}

// A file that grows once telka has read it to its end, before it looks again: in a dry run
// after either pass, and in a run, the text shown or written would lack what was added.
TEST_F(WriteBack, AFileThatGrowsAfterItsLastReadIsLeft) {
    // Adds a line to HOB.TXT once the nth reading of it has met its end: after its last read.
    struct GrowsAfterTheEnd final : PlatformWrapper {
        GrowsAfterTheEnd(MemoryPlatform& p, int nth) : PlatformWrapper(p), p_(p), nth_(nth) {}
        Handle open_read(Handle folder, const std::string& name, Status& st) override {
            Handle h = PlatformWrapper::open_read(folder, name, st);
            if (h != kNoHandle && name == "HOB.TXT") message_.insert(h);
            return h;
        }
        long long read(Handle h, char* buf, std::size_t n, Status& st) override {
            const long long r = PlatformWrapper::read(h, buf, n, st);
            if (r == 0 && message_.erase(h) && ++ends_ == nth_) p_.file("HOB.TXT").bytes += "more\r\n";
            return r;
        }
        bool close(Handle h, Status& st) override {
            message_.erase(h);
            return PlatformWrapper::close(h, st);
        }
        MemoryPlatform& p_;
        int nth_, ends_ = 0;
        std::set<Handle> message_;
    };
    const std::string size = std::to_string(old_text.size()), grown = std::to_string(old_text.size() + 6);
    struct Case { const char* what; bool dry; int nth; std::string told; };
    const Case cases[] = {
        {"a dry run's first pass", true, 1,
         "telka: HOB.TXT: its size changed from " + size + " to " + grown + " bytes while telka read it; it is left "
         "unchanged\n"},
        {"a dry run's second pass", true, 2,
         "telka: HOB.TXT: its size changed from " + size + " to " + grown + " bytes while telka read it; it is left "
         "unchanged\n"},
        {"a run", false, 1,
         "telka: HOB.TXT: its size changed from " + size + " to " + grown + " bytes while telka read it; it is left "
         "unchanged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform p;
        prepare(p);
        GrowsAfterTheEnd grows(p, c.nth);
        Console console;
        const char* argv[] = {"telka", "-q", c.dry ? "-n" : "-q", "--seed", "1", "HOB.TXT", nullptr};
        EXPECT_EQ(run_guarded(6, argv, {grows, console}), 1) << p.err;
        EXPECT_EQ(p.err, c.told);
        EXPECT_EQ(grows.ends_, c.nth) << "the file was read to its end as often";
        EXPECT_EQ(p.bytes("HOB.TXT"), old_text + "more\r\n") << "the file as the other program left it";
        EXPECT_FALSE(p.has("HOB.TMP"));
    }
}

// A read that ends before the file's end, or a file that another program cuts short or extends
// while it is read: nothing of it is dropped from the new text, nor from a dry run's.
TEST_F(WriteBack, AReadThatEndsEarlyOrASizeThatChangesLeavesTheFile) {
    const std::string size = std::to_string(old_text.size());
    struct Case { const char* what; bool dry; std::function<void(MemoryPlatform&, FaultPlatform&)> make; std::string told; };
    const Case cases[] = {
        {"ends early", false, [](MemoryPlatform&, FaultPlatform& f) { f.end_early = 300; },
         "telka: HOB.TXT: the read ended at 300 of " + size + " bytes; it is left unchanged\n"},
        {"ends early, dry run", true, [](MemoryPlatform&, FaultPlatform& f) { f.end_early = 300; },
         "telka: HOB.TXT: the read ended at 300 of " + size + " bytes; it is left unchanged\n"},
        {"cut short", false,
         [](MemoryPlatform& p, FaultPlatform& f) {
             f.on_call = [&p, reads = 0](const std::string& op, const std::string& what, long) mutable {
                 if (op == "read" && what == "HOB.TXT" && ++reads == 2) p.file("HOB.TXT").bytes.resize(100);
                 return false;
             };
         },
         "telka: HOB.TXT: its size changed from " + size + " to 100 bytes while telka read it; it is left unchanged\n"},
        {"extended, dry run", true,
         [](MemoryPlatform& p, FaultPlatform& f) {
             f.on_call = [&p, reads = 0](const std::string& op, const std::string& what, long) mutable {
                 if (op == "read" && what == "HOB.TXT" && ++reads == 2) p.file("HOB.TXT").bytes += "more\r\n";
                 return false;
             };
         },
         "its size changed from " + size + " to " + std::to_string(old_text.size() + 6) + " bytes"},
    };
    MemoryPlatform short_file;
    prepare(short_file);
    short_file.put("HOB.TXT", old_text.substr(0, 200));
    FaultPlatform short_reads(short_file);
    short_reads.end_early = 100;
    Console console;
    const char* argv[] = {"telka", "-q", "-n", "HOB.TXT", nullptr};
    EXPECT_EQ(run_guarded(4, argv, {short_reads, console}), 1);
    EXPECT_EQ(short_file.err, "telka: HOB.TXT: the read ended at 100 of 200 bytes; it is left unchanged\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform p;
        prepare(p);
        FaultPlatform f(p);
        c.make(p, f);
        Console console;
        const char* argv[] = {"telka", "-q", c.dry ? "-n" : "-q", "--seed", "1", "HOB.TXT", nullptr};
        EXPECT_EQ(run_guarded(6, argv, {f, console}), 1);
        f.on_call = nullptr;
        EXPECT_NE(p.err.find(c.told), std::string::npos) << p.err;
        if (!c.dry) {
            EXPECT_EQ(p.bytes("HOB.TXT").substr(0, 100), old_text.substr(0, 100)) << "the old text, as far as it is left";
        }
        EXPECT_EQ(p.bytes("HOB.TMP"), "");
        EXPECT_FALSE(p.has("HOB.TMP"));
    }
}

// A message file of a few buffers, read ahead and written behind on real worker threads of the
// in-memory platform: the same text as on one thread; a disk that fills meanwhile, or a read
// that fails ahead, keeps the promise.
TEST_F(WriteBack, WorkerThreadsGiveTheSameTextAndKeepThePromise) {
    std::string big;
    while (big.size() < 3 * kBufferSize) big += old_text;
    auto prepared = [&](bool threads) {
        auto p = std::make_unique<MemoryPlatform>();
        p->put("TELKA.CFG", kConfig);
        p->put("HOB.TXT", big);
        p->threads = threads;
        return p;
    };
    auto alone = prepared(false);
    ASSERT_EQ(run(*alone), 0) << alone->err;
    auto threaded = prepared(true);
    FaultPlatform counted(*threaded);
    counted.keep_log = false;
    ASSERT_EQ(run(counted), 0) << threaded->err;
    EXPECT_EQ(counted.calls["start_thread"], 2) << "one thread reads ahead, one writes behind";
    EXPECT_EQ(threaded->bytes("HOB.TXT"), alone->bytes("HOB.TXT"));
    EXPECT_EQ(threaded->paths(), (std::vector<std::string>{"HOB.TXT", "TELKA.CFG"}));

    for (const char* op : {"write", "read"}) {
        for (long n : {2L, 3L}) {
            auto p = prepared(true);
            FaultPlatform f(*p);
            f.keep_log = false;
            f.fail_from(op, n, op[0] == 'w' ? "HOB.TMP" : "HOB.TXT");
            EXPECT_EQ(run(f), 1) << op << " " << n;
            EXPECT_EQ(p->bytes("HOB.TXT"), big) << op << " " << n;
            EXPECT_FALSE(p->has("HOB.TMP")) << op << " " << n << p->err;
            EXPECT_NE(p->err.find(std::string(" failed: injected failure of ") + op), std::string::npos) << p->err;
            EXPECT_EQ(p->open_handles(), 0u);
        }
    }
}

// The last look at the work file's name, just before the rename: when it cannot be made, the
// rename does not go ahead on a guess.
TEST_F(WriteBack, TheRenameWaitsForTheLastLookAtTheWorkFilesName) {
    // which call of each op is the last made on the work file before the rename
    std::map<std::string, long> last;
    {
        MemoryPlatform p;
        prepare(p);
        FaultPlatform f(p);
        bool renamed = false;
        f.on_call = [&](const std::string& op, const std::string& what, long n) {
            renamed |= op == "rename_over";
            if (!renamed && what == "HOB.TMP") last[op] = n;
            return false;
        };
        ASSERT_EQ(run(f), 0) << p.err;
    }
    for (const char* op : {"identity_of_name", "identity_of_open"}) {
        SCOPED_TRACE(op);
        MemoryPlatform p;
        prepare(p);
        FaultPlatform f(p);
        f.fail_at(op, last.at(op));
        EXPECT_EQ(run(f), 1);
        EXPECT_NE(p.err.find(std::string("telka: HOB.TXT: cannot check that the work file HOB.TMP is still telka's: "
                                         "injected failure of ") + op + "; it is left unchanged\n"),
                  std::string::npos) << p.err;
        EXPECT_EQ(f.calls.count("rename_over"), 0u);
        EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
        EXPECT_FALSE(p.has("HOB.TMP"));
        EXPECT_EQ(p.open_handles(), 0u);
    }
}

TEST_F(WriteBack, AWorkFileThatCannotBeRemovedIsNamed) {
    faults.fail_at("write", 2);  // the work file (the first write is the banner) fails, and so does its removal
    faults.fail_at("remove_open", 1);
    EXPECT_EQ(run(faults), 1);
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);
    EXPECT_TRUE(fs.has("HOB.TMP"));
    EXPECT_NE(fs.err.find("telka: HOB.TMP: cannot remove the work file: injected failure of remove_open\n"),
              std::string::npos) << fs.err;
    EXPECT_EQ(fs.open_handles(), 0u);
}

TEST_F(WriteBack, LinksAreNeverFollowedOrBroken) {
    // a link where the work file goes is neither followed nor removed: the run refuses
    fs.put("victim", "precious");
    fs.put_link("HOB.TMP", "victim");
    ASSERT_EQ(run(fs), 1) << fs.err;
    EXPECT_NE(fs.err.find("telka: HOB.TMP exists: a run that did not finish left it"), std::string::npos) << fs.err;
    EXPECT_EQ(fs.bytes("victim"), "precious");
    EXPECT_EQ(fs.file("HOB.TMP").link_target, "victim");
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);

    // a message file with a second name is not replaced
    MemoryPlatform p;
    prepare(p);
    p.link("HOB.TXT", "OTHER.TXT");
    EXPECT_EQ(run(p), 1);
    EXPECT_NE(p.err.find("HOB.TXT: has 2 links"), std::string::npos) << p.err;
    EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
    EXPECT_FALSE(p.has("HOB.TMP"));
}

TEST_F(WriteBack, OwnerGroupAndSetIdBits) {
    const std::string not_yours = "telka: HOB.TXT belongs to root; telka cannot give the rewritten file back to root; it "
                                  "is left unchanged\n";
    const std::string group_not_yours =
        "telka: HOB.TXT belongs to the group wheel, which telka cannot give the rewritten file, as you are not in it: "
        "the file would go to the group %s, with the file's group permissions; it is left unchanged. Give it a group "
        "of yours (chgrp GROUP HOB.TXT), or have root run telka on it\n";
    struct Case {
        bool root;
        std::uint32_t uid, gid, mode;
        std::optional<std::uint32_t> folder_group;  // a set-group-ID folder's, which new files take
        int status;
        std::uint32_t want_uid, want_gid, want_mode;
        const char* new_group;  // the group named in the refusal
    };
    const Case cases[] = {
        {true, 500, 600, 06755, {}, 0, 500, 600, 06755, ""},        // root keeps a user's file the user's, bits and all
        {false, 1000, 1000, 06755, {}, 0, 1000, 1000, 06755, ""},   // one's own file: nothing to change
        {false, 1000, 700, 02660, {}, 0, 1000, 700, 02660, ""},     // a group the user is in
        {false, 1000, 1000, 02660, 800, 0, 1000, 1000, 02660, ""},  // a set-group-ID folder of another group
        // a group the user is not in: refused, not given to the user's group or the folder's
        {false, 1000, 0, 06666, {}, 1, 1000, 0, 06666, "user"},
        {false, 1000, 0, 0640, 800, 1, 1000, 0, 0640, "staff"},
        {false, 0, 0, 06666, {}, 1, 0, 0, 06666, ""},               // another's file: refused, not taken from them
        {false, 0, 1000, 06666, {}, 1, 0, 1000, 06666, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + " " + std::to_string(c.gid));
        MemoryPlatform p;
        prepare(p);
        p.is_root = c.root;
        p.user_names[0] = "root";
        p.group_names = {{0, "wheel"}, {1000, "user"}, {800, "staff"}};
        p.groups = {700};
        p.new_file_group = c.folder_group;
        p.file("HOB.TXT").uid = c.uid;
        p.file("HOB.TXT").gid = c.gid;
        p.file("HOB.TXT").mode = c.mode;
        FaultPlatform f(p);
        ASSERT_EQ(run(f), c.status) << p.err;
        if (c.status) {
            std::string told = not_yours;
            if (*c.new_group) told = group_not_yours.substr(0, group_not_yours.find("%s")) + c.new_group +
                                     group_not_yours.substr(group_not_yours.find("%s") + 2);
            EXPECT_EQ(p.err, told);
            EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
            EXPECT_FALSE(p.has("HOB.TMP"));
            EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "write HOB.TMP"), 0) << "refused after the text was written";
        }
        EXPECT_EQ(p.file("HOB.TXT").uid, c.want_uid);
        EXPECT_EQ(p.file("HOB.TXT").gid, c.want_gid);
        EXPECT_EQ(p.file("HOB.TXT").mode, c.want_mode) << std::oct << c.mode;
    }
}

TEST_F(WriteBack, AttributesAreKeptOrTheLossIsSaid) {
    fs.file("HOB.TXT").attributes["user.telka"] = "kept";
    ASSERT_EQ(run(fs), 0);
    EXPECT_EQ(fs.file("HOB.TXT").attributes["user.telka"], "kept");

    MemoryPlatform p;
    prepare(p);
    p.attributes_supported = false;
    p.file("HOB.TXT").attributes["user.telka"] = "lost";
    ASSERT_EQ(run(p), 0);
    EXPECT_NE(p.err.find("telka: HOB.TXT: its attributes are not kept: Operation not supported\n"), std::string::npos)
        << p.err;
}

// Tells, as a system would, of what it could not give the work file, and of a rename that
// other programs held up.
struct LosingPlatform final : PlatformWrapper {
    using PlatformWrapper::PlatformWrapper;
    std::vector<LostAttribute> losses;
    std::optional<Status> rename_fails;

    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status& st) override {
        if (!PlatformWrapper::copy_attributes(folder, from, to, lost, st)) return false;
        bool ok = true;
        for (const LostAttribute& l : losses) {
            lost.push_back(l);
            ok = ok && !l.refused;
        }
        return ok;
    }
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override {
        if (!rename_fails) return PlatformWrapper::rename_over(h, folder, from, to, st);
        st = *rename_fails;
        return false;
    }
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(WriteBack, WhatIsLostIsSaidOnceAndAPartRefusedKeepsTheFile) {
    const Status eperm{Status::not_permitted, "Operation not permitted"};
    const Status refused{Status::other, "(error 5)"};
    Status held{Status::busy, "(error 32)"};
    held.holders = std::vector<std::string>{"EDITOR.EXE (12)", "SCAN.EXE (34)"};
    Status held_by_nobody_known = held;
    held_by_nobody_known.holders.emplace();
    const LostAttribute owner_kept_yours{LostAttribute::owner, "BUILTIN\\Administrators", {Status::other, "(error 1307)"},
                                         false};
    struct Case {
        std::vector<LostAttribute> lost;
        int status;
        std::string said;
        std::string unsaid;  // a warning that a refusal after it makes moot
    };
    const Case cases[] = {
        {{{LostAttribute::attributes, "", eperm, false}}, 0, "HOB.TXT: its attributes are not kept: Operation not permitted\n", ""},
        {{{LostAttribute::attribute, "user.x", eperm, false}, {LostAttribute::attribute, "user.y", eperm, false}},
         0, "HOB.TXT: the attribute user.y is not kept: Operation not permitted\n", ""},
        {{owner_kept_yours}, 0,
         "HOB.TXT: its owner BUILTIN\\Administrators is not kept ((error 1307)): the rewritten file is yours\n", ""},
        {{{LostAttribute::owner, "X", refused, true}}, 1, "HOB.TXT: its owner cannot be kept: (error 5); it is left unchanged\n", ""},
        {{owner_kept_yours, {LostAttribute::group, "", refused, true}}, 1,
         "HOB.TXT: its group cannot be kept: (error 5); it is left unchanged\n", "its owner"},
        {{{LostAttribute::permissions, "", refused, true}}, 1,
         "HOB.TXT: its permissions cannot be kept: (error 5); it is left unchanged\n", ""},
        {{{LostAttribute::auditing, "", refused, true}}, 1,
         "HOB.TXT: its auditing entries cannot be kept: (error 5); it is left unchanged\n", ""},
        {{{LostAttribute::permissions, "", held, true}}, 1,
         "HOB.TXT: its permissions cannot be kept: (error 32); held by EDITOR.EXE (12), SCAN.EXE (34); it is left "
         "unchanged\n", ""},
        {{{LostAttribute::permissions, "", held_by_nobody_known, true}}, 1,
         "HOB.TXT: its permissions cannot be kept: (error 32); Windows does not say which program holds it; it is "
         "left unchanged\n", ""},
    };
    for (const Case& c : cases) {
        MemoryPlatform p;
        prepare(p);
        LosingPlatform losing(p);
        losing.losses = c.lost;
        EXPECT_EQ(run(losing), c.status) << "case " << (&c - cases) << p.err;
        EXPECT_EQ(count(p.err, "telka: " + c.said), 1u) << "case " << (&c - cases) << p.err;
        if (!c.unsaid.empty()) {
            EXPECT_EQ(p.err.find(c.unsaid), std::string::npos) << "case " << (&c - cases) << p.err;
        }
        EXPECT_EQ(p.bytes("HOB.TXT") == old_text, c.status != 0) << "case " << (&c - cases);
        EXPECT_FALSE(p.has("HOB.TMP")) << "case " << (&c - cases);
    }
}

TEST_F(WriteBack, ARenameThatOtherProgramsHoldUpSaysWhoHoldsIt) {
    Status held{Status::busy, "(error 32)"};
    held.holders = std::vector<std::string>{"EDITOR.EXE (12)"};
    LosingPlatform losing(fs);
    losing.rename_fails = held;
    EXPECT_EQ(run(losing), 1);
    EXPECT_NE(fs.err.find("telka: HOB.TXT: (error 32); held by EDITOR.EXE (12); it is left unchanged\n"),
              std::string::npos) << fs.err;
    EXPECT_EQ(fs.bytes("HOB.TXT"), old_text);
}

TEST_F(WriteBack, WholeSecondTimeStampsHaveTheContentReadAgain) {
    struct Case { bool whole_seconds, edited, padded; long reads_of_the_file; int status; };
    // the reader's open and the one that holds the file while the work file is written, then
    // the second reading; a padded file is over a buffer, its padding after a Ctrl-Z running
    // past the buffer the Ctrl-Z is in
    const Case cases[] = {{false, false, false, 2, 0}, {true, false, false, 3, 0}, {true, true, false, 3, 1},
                          {true, false, true, 3, 0}, {true, true, true, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.whole_seconds ? "whole seconds" : "sub-second times") + (c.edited ? ", edited" : "") +
                     (c.padded ? ", padded past a buffer" : ""));
        MemoryPlatform p;
        prepare(p);
        std::string text = old_text;
        if (c.padded) {
            while (text.size() + old_text.size() < kBufferSize - 100) text += old_text;
            text += "\x1A" + std::string(kBufferSize / 4, ' ');
            p.put("HOB.TXT", text);
        }
        p.whole_second_times = c.whole_seconds;
        FaultPlatform f(p);
        // while the work file is synced, an edit of the same size that keeps the time stamps,
        // as one within the same second does where they are whole seconds
        if (c.edited)
            f.on_call = [&p](const std::string& op, const std::string& what, long) {
                if (op == "sync" && what == "HOB.TMP") p.file("HOB.TXT").bytes[0] = 'd';
                return false;
            };
        EXPECT_EQ(run(f), c.status) << p.err;
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "open_read HOB.TXT"), c.reads_of_the_file);
        if (c.edited) {
            EXPECT_NE(p.err.find("HOB.TXT: the file changed while telka ran; run telka again"), std::string::npos);
            EXPECT_EQ(p.bytes("HOB.TXT"), "d" + text.substr(1));
            EXPECT_FALSE(p.has("HOB.TMP"));
        } else {
            EXPECT_NE(p.bytes("HOB.TXT"), text);
        }
    }
}

TEST_F(WriteBack, AStatusThatCannotBeReadIsSaidAtOnceNotAsAChange) {
    int said = 0;
    for (long n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        MemoryPlatform p;
        prepare(p);
        FaultPlatform f(p);
        f.fail_at("identity_of_open", n);
        int status = run(f);
        EXPECT_EQ(p.err.find("changed while telka ran"), std::string::npos) << p.err;
        if (status) {
            EXPECT_EQ(p.bytes("HOB.TXT"), old_text);
        }
        said += p.err.find("telka: HOB.TXT: cannot read its status: injected failure of identity_of_open") != std::string::npos;
    }
    EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace telka
