// The fault wrapper on the in-memory platform and on the real one: what it passes on is what
// the platform under it does, and what it makes fail fails as asked.
#include "system/testing/platform_fault.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "system/testing/platform_memory.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

const std::string kConfig = crlf({"HOB", "DEF_SIGN", "*SIG*", "SIGN_01", "-- sig --", "SIGN_END", "END"});

std::string message() {
    std::string m;
    for (int i = 0; i < 12; ++i) m += crlf({"DW;CHAT;subject " + std::to_string(i), "text", "*SIG*", "/ES"});
    return m;
}

// On a real disk the console's texts go nowhere; in memory they are kept.
int run(Platform& p, const std::string& file, bool mute = false) {
    Console console;
    console.mute = mute;
    const char* argv[] = {"telka", "-q", "--seed", "1", file.c_str(), nullptr};
    return run_guarded(5, argv, {p, console});
}

struct InMemory : ::testing::Test {
    MemoryPlatform fs;
    FaultPlatform faults{fs};
    void SetUp() override {
        fs.put("TELKA.CFG", kConfig);
        fs.put("HOB.TXT", message());
    }
};

TEST_F(InMemory, PassesEveryCallOnAndRecordsItUnderItsMethodsName) {
    MemoryPlatform plain_fs;
    plain_fs.put("TELKA.CFG", kConfig);
    plain_fs.put("HOB.TXT", message());
    FaultPlatform plain(plain_fs);  // a record of the calls of a run with nothing injected
    ASSERT_EQ(run(plain, "HOB.TXT"), 0) << plain_fs.err;
    FaultPlatform below(fs);  // the calls that reach the memory platform
    FaultPlatform tried(static_cast<Platform&>(below));
    tried.read_size = 3;  // and reads cut short change nothing
    ASSERT_EQ(run(tried, "HOB.TXT"), 0) << fs.err;
    EXPECT_EQ(fs.bytes("HOB.TXT"), plain_fs.bytes("HOB.TXT"));
    EXPECT_EQ(fs.paths(), plain_fs.paths());
    EXPECT_EQ(fs.open_handles(), 0u);
    EXPECT_EQ(tried.failures, 0);
    for (const char* call : {"create_new HOB.TMP", "sync HOB.TMP", "rename_over HOB.TMP HOB.TXT", "sync_folder .",
                             "copy_attributes HOB.TXT HOB.TMP", "hold_signals on", "hold_signals off"})
        EXPECT_NE(std::find(tried.log.begin(), tried.log.end(), call), tried.log.end()) << call;
    EXPECT_GT(tried.calls["read"], plain.calls["read"]) << "three bytes a read";
    // every call made on the memory platform came through the wrapper
    long seen = 0;
    for (const auto& [op, n] : tried.calls) seen += n;
    EXPECT_GE(seen, static_cast<long>(below.log.size()));
}

TEST_F(InMemory, FailsAtTheNthCallFromTheNthOnAndWhereTheHookSays) {
    struct Case { const char* op; long n; bool from; const char* what; const char* said; };
    const Case cases[] = {
        {"rename_over", 1, false, "", "telka: HOB.TXT: injected failure of rename_over; it is left unchanged"},
        {"write", 1, true, "HOB.TMP", "HOB.TMP: write failed: injected failure of write"},
        {"read", 1, true, "HOB.TXT", "HOB.TXT: read failed: injected failure of read"},
        {"create_new", 1, false, "", "cannot create the work file HOB.TMP: injected failure of create_new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        MemoryPlatform p;
        p.put("TELKA.CFG", kConfig);
        p.put("HOB.TXT", message());
        FaultPlatform f(p);
        if (c.from) f.fail_from(c.op, c.n, c.what);
        else f.fail_at(c.op, c.n);
        EXPECT_EQ(run(f, "HOB.TXT"), 1);
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
        EXPECT_EQ(p.bytes("HOB.TXT"), message());
        EXPECT_EQ(p.paths(), (std::vector<std::string>{"HOB.TXT", "TELKA.CFG"}));
        EXPECT_EQ(p.open_handles(), 0u);
        EXPECT_GE(f.failures, 1);
    }
    // the hook sees each call with its count, and may fail any of them
    std::vector<std::string> seen;
    faults.on_call = [&](const std::string& op, const std::string& what, long n) {
        if (op == "sync") seen.push_back(what + " " + std::to_string(n));
        return op == "sync" && what == "HOB.TMP";
    };
    EXPECT_EQ(run(faults, "HOB.TXT"), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"HOB.TMP 1"});
    EXPECT_NE(fs.err.find("HOB.TMP: sync failed: injected failure of sync"), std::string::npos) << fs.err;
    EXPECT_EQ(fs.bytes("HOB.TXT"), message());
}

// On a real disk: the run through the wrapper, and a failure of its last steps, which leaves the
// file and its folder as they were.
TEST(OnDisk, TheRealPlatformThroughTheWrapper) {
    testing::TempDir dir;
    const std::string msg = dir.file("HOB.TXT");
    testing::write_file(dir.file("TELKA.CFG"), kConfig);
    testing::write_file(msg, message());
    for (const char* op : {"rename_over", "sync", "copy_attributes"}) {
        SCOPED_TRACE(op);
        FaultPlatform f(system_platform());
        f.fail_at(op, 1);
        EXPECT_EQ(run(f, msg, true), 1);
        EXPECT_EQ(testing::read_file(msg), message());
        EXPECT_FALSE(std::filesystem::exists(dir.file("HOB.TMP")));
        EXPECT_EQ(f.calls[op], 1);
    }
    FaultPlatform f(system_platform());
    ASSERT_EQ(run(f, msg, true), 0);
    EXPECT_NE(testing::read_file(msg), message());
    EXPECT_NE(std::find(f.log.begin(), f.log.end(), "rename_over " + dir.file("HOB.TMP") + " " + msg), f.log.end());
    EXPECT_FALSE(std::filesystem::exists(dir.file("HOB.TMP")));
}

}  // namespace
}  // namespace telka
