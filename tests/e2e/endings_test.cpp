// How runs end when what surrounds them is odd: closed standard descriptors, a file that is
// left alone, too little memory, standard output that is the message file, files that may not
// be replaced. Each ends with the new text in place and status 0, or the old text, no work file
// of this run's and status 1 or 2.
#include <filesystem>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/message_folder.h"

namespace telka {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainBuild = false;
#else
constexpr bool kPlainBuild = true;
#endif
using testing::MessageFolder;
using testing::read_file;
using testing::run_telka;
using testing::write_file;

struct Endings : MessageFolder {
    std::string new_text;

    void SetUp() override {
        MessageFolder::SetUp();
        new_text = rewritten(original);
    }
};

TEST_F(Endings, ClosedStandardDescriptorsNeverReceiveTheText) {
    const int closings[][2] = {{0, 2}, {1, 2}, {0, 1}, {2, -1}};
    for (const auto& closed : closings) {
        SCOPED_TRACE(std::to_string(closed[0]) + " " + std::to_string(closed[1]));
        write_file(msg_path, original);
        auto r = run_telka(dir.path().string(), {"-v", "--seed", "1", "HOB.TXT"}, {}, [&] {
            for (int fd : closed)
                if (fd >= 0) ::close(fd);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(msg_path) == new_text) << "the message file holds what was meant for the console";
        EXPECT_FALSE(fs::exists(work_path));
    }
}

// A dry run's text is all it makes: with standard output closed it would go nowhere, and
// status 0 would say it went somewhere.
TEST_F(Endings, WhatOnlyStandardOutputShowsFailsWhenItIsClosed) {
    for (const char* option : {"--check", "--version", "--help"}) {
        SCOPED_TRACE(option);
        auto r = run_telka(dir.path().string(), {option, "HOB.TXT"}, {}, [] { ::close(1); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("standard output is closed"), std::string::npos) << r.err;
    }
}

TEST_F(Endings, ADryRunWithStandardOutputClosedFails) {
    for (const char* closed_too : {"", "stdin"}) {
        SCOPED_TRACE(closed_too);
        write_file(msg_path, original);
        auto r = run_telka(dir.path().string(), {"-n", "--seed", "1", "HOB.TXT"}, {}, [&] {
            ::close(1);
            if (*closed_too) ::close(0);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("standard output is closed"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(msg_path) == original);
        EXPECT_FALSE(fs::exists(work_path));
    }
}

TEST_F(Endings, AShortFileIsLeftAloneWhateverHoldsTheWorkFilesPlace) {
    const std::string short_text = "DW;CHAT;x\r\n*SIG*\r\n/ES\r\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool as_nobody;
    };
    const Case cases[] = {
        {"a file of the user's at the work file's name", [&] { write_file(work_path, "notes"); }, false},
        {"a folder at the work file's name", [&] { fs::create_directory(work_path); }, false},
        {"a folder its user may not write", [&] {
             ::chown(dir.path().c_str(), testing::kNobody, testing::kNobody);
             ::chown(msg_path.c_str(), testing::kNobody, testing::kNobody);
             ::chmod(dir.path().c_str(), 0555);
         }, true},
        {"a folder its user may not list", [&] {
             ::chown(dir.path().c_str(), testing::kNobody, testing::kNobody);
             ::chown(msg_path.c_str(), testing::kNobody, testing::kNobody);
             ::chmod(dir.path().c_str(), 0311);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.as_nobody && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << "\n";
            continue;
        }
        write_file(msg_path, short_text);
        fs::remove_all(work_path);
        ::chmod(dir.path().c_str(), 0755);
        c.arrange();
        const bool had_work_name = fs::exists(fs::symlink_status(work_path));
        auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {},
                           c.as_nobody ? std::function<void()>(testing::become_nobody) : std::function<void()>());
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(msg_path), short_text);
        EXPECT_EQ(fs::exists(fs::symlink_status(work_path)), had_work_name);
        EXPECT_NE(r.err.find("shorter than 256 bytes, so left alone"), std::string::npos) << r.err;
    }
}

// A folder that may be entered and written but not listed: every name is known, so the run
// goes through the folder all the same, and only syncing it cannot be done.
TEST_F(Endings, AFolderThatCannotBeListedIsStillTheRunsFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    ::chown(dir.path().c_str(), testing::kNobody, testing::kNobody);
    ::chown(msg_path.c_str(), testing::kNobody, testing::kNobody);
    ::chmod(dir.file("TELKA.CFG").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0311);
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, testing::become_nobody);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(msg_path) == new_text);
    EXPECT_FALSE(fs::exists(work_path));
}

TEST_F(Endings, RunningOutOfMemoryIsAFailureLikeAnother) {
    if (!kPlainBuild) GTEST_SKIP() << "an address-space limit leaves a sanitizer no room";
    // one line longer than the process may hold: its spill buffer cannot grow (of text: a file
    // of zeros is refused at its first byte)
    {
        write_file(msg_path, "");
        int fd = ::open(msg_path.c_str(), O_WRONLY);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 192; ++i) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        ::close(fd);
    }
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{128L << 20, 128L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("telka: HOB.TXT: out of memory; the file is left unchanged"), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(msg_path), 192u << 20);
    EXPECT_FALSE(fs::exists(work_path));

    // the same line in TELKA.CFG: the file named is the one being read
    fs::rename(msg_path, dir.file("TELKA.CFG"));
    write_file(msg_path, original);
    r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{128L << 20, 128L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "telka: TELKA.CFG: out of memory while reading it\n");
    expect_untouched();
}

TEST_F(Endings, StandardOutputThatIsTheMessageFileIsRefused) {
    // named by a symbolic link, the file is the one the run would read: it is compared as opened
    fs::create_symlink("HOB.TXT", dir.file("HOB.lnk"));
    fs::create_symlink("HOB.lnk", dir.file("hob.txt.lnk"));
    for (const char* name : {"HOB.TXT", "HOB.lnk", "hob.txt.lnk"}) {
        for (const char* option : {"-n", "-q"}) {
            SCOPED_TRACE(std::string(option) + " " + name);
            original = testing::message(*option == '-' && option[1] == 'n' ? 30000 : 20);  // a dry run reads it twice
            write_file(msg_path, original);
            auto r = run_telka(dir.path().string(), {option, "--seed", "1", name}, {}, [this] {
                int fd = ::open(msg_path.c_str(), O_WRONLY | O_APPEND);
                ::dup2(fd, STDOUT_FILENO);
            });
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, std::string("telka: ") + name + ": input file is output file\n");
            expect_untouched();
        }
    }
}

// Standard error into the message file (`telka -n HOB.TXT 2>>HOB.TXT`) is refused as standard
// output is, with nothing written into the file: the refusal goes to standard output, or with
// both streams there (`>>HOB.TXT 2>&1`) nowhere.
TEST_F(Endings, StandardErrorThatIsTheMessageFileIsRefused) {
    struct Case { const char* option; const char* locale; bool out_too; };
    const Case cases[] = {
        {"-n", "LC_ALL=C.UTF-8", false}, {"-n", "LC_ALL=C", false}, {"-v", "LC_ALL=C", false},
        {"-n", "LC_ALL=C.UTF-8", true},  {"-v", "LC_ALL=C", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.locale + (c.out_too ? ", standard output too" : ""));
        write_file(msg_path, original);
        auto r = run_telka(dir.path().string(), {c.option, "--seed", "1", "HOB.TXT"}, {c.locale}, [this, &c] {
            int fd = ::open(msg_path.c_str(), O_WRONLY | O_APPEND);
            ::dup2(fd, STDERR_FILENO);
            if (c.out_too) ::dup2(fd, STDOUT_FILENO);
        });
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out_too ? "" : "telka: HOB.TXT: input file is output file\n");
        expect_untouched();
    }
}

}  // namespace
}  // namespace telka
