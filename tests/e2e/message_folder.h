// A folder holding TELKA.CFG and a message file HOB.TXT, for runs of the binary that must
// leave the message file either rewritten or exactly as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/run_binary.h"
#include "test_util.h"

namespace telka::testing {

// The ordinary user that root's tests run telka as, where permission bits must bind.
inline constexpr uid_t kNobody = 65534;
inline void become_nobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
}

inline const std::string kConfig =
    "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n";

inline std::string message(std::size_t bodies) {
    std::string m;
    for (std::size_t i = 0; i < bodies; ++i) m += "DW;CHAT;subject " + std::to_string(i) + "\r\ntext  \r\n*SIG*\r\n/ES\r\n";
    return m;
}

inline mode_t mode_of(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

struct MessageFolder : ::testing::Test {
    testing::TempDir dir;
    std::string msg_path = dir.file("HOB.TXT");
    std::string work_path = dir.file("HOB.TMP");
    std::string original = message(20);

    void SetUp() override {
        write_file(dir.file("TELKA.CFG"), kConfig);
        write_file(msg_path, original);
    }
    testing::RunResult run(const std::function<void()>& in_child = {}) {
        return run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, in_child);
    }
    // What a run with no interference makes of the original, in a folder of its own.
    static std::string rewritten(const std::string& text) {
        testing::TempDir clean;
        write_file(clean.file("TELKA.CFG"), kConfig);
        write_file(clean.file("HOB.TXT"), text);
        auto r = run_telka(clean.path().string(), {"--seed", "1", "HOB.TXT"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(clean.file("HOB.TXT"));
    }
    void expect_untouched() {
        EXPECT_EQ(read_file(msg_path), original);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(work_path))) << "a work file was left behind";
    }
};

}  // namespace telka::testing
