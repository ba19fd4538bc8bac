// How runs end when what surrounds them is odd: closed standard descriptors, a file that is
// left alone, too little memory, standard output that is the message file, files that may not
// be replaced. Each ends with the new text in place and status 0, or the old text, no work file
// of this run's and status 1 or 2.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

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

    // A body line of `middle` repeated to 512 MiB after `head` and followed by `blanks` and the
    // marker, rewritten under an address-space limit of 256 MiB and checked a block at a time:
    // copied exactly, without its trailing blanks, the marker replaced.
    void expect_huge_line_copied(const std::string& head, const std::string& middle, const std::string& blanks);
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

// Bytes made `count` bytes at a time by `make(offset, buffer, n)`, written to or compared with
// a file a block at a time: a file larger than the test may hold.
using MakeBytes = std::function<void(std::uint64_t, char*, std::size_t)>;
void write_made(const std::string& path, std::uint64_t size, const MakeBytes& make) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        make(at, block.data(), n);
        ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
        at += n;
    }
    ::close(fd);
}
// Empty when the file holds exactly the bytes made; else where it differs first.
std::string differs_from_made(const std::string& path, std::uint64_t size, const MakeBytes& make) {
    if (fs::file_size(path) != size) return "size " + std::to_string(fs::file_size(path)) + ", not " + std::to_string(size);
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> want(1 << 20), got(1 << 20);
    std::string diff;
    for (std::uint64_t at = 0; at < size && diff.empty();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want.size(), size - at));
        make(at, want.data(), n);
        std::size_t read = 0;
        while (read < n) {
            const ssize_t r = ::read(fd, got.data() + read, n - read);
            if (r <= 0) break;
            read += static_cast<std::size_t>(r);
        }
        if (read != n || std::memcmp(want.data(), got.data(), n) != 0) diff = "at block " + std::to_string(at);
        at += n;
    }
    ::close(fd);
    return diff;
}

// A piece of a made text: `head`, then `middle` repeated up to `middle_end`, then `tail`.
struct MadeText {
    std::string head, middle, tail;
    std::uint64_t middle_end;
    std::uint64_t size() const { return middle_end + tail.size(); }
    void operator()(std::uint64_t at, char* out, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i, ++at)
            out[i] = at < head.size() ? head[at] : at < middle_end ? middle[(at - head.size()) % middle.size()]
                                                                   : tail[at - middle_end];
    }
};

TEST_F(Endings, RunningOutOfMemoryIsAFailureLikeAnother) {
    if (!kPlainBuild) GTEST_SKIP() << "an address-space limit leaves a sanitizer no room";
    // one line longer than the process may hold is read in pieces, and copied exactly
    const MadeText line{"", "x", "", 192u << 20};
    write_made(msg_path, line.size(), line);
    auto r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{128L << 20, 128L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const MadeText copied{"", "x", "\r\n", 192u << 20};
    EXPECT_EQ(differs_from_made(msg_path, copied.size(), copied), "");
    EXPECT_FALSE(fs::exists(work_path));

    // a line of bytes of 0x80 and above before the file's encoding is settled is judged a piece
    // at a time, as it would be whole: here as what Shift-JIS is not, in no more memory
    const MadeText high{"DW;CHAT;x\r\n", "\xC3\xA9", "\r\n/ES\r\n", 11 + (192u << 20)};
    write_made(msg_path, high.size(), high);
    r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{128L << 20, 128L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("telka: HOB.TXT:2: the file is not Shift-JIS text, which telka reads: its bytes are those of "
                         "EUC-JP without kana"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::file_size(msg_path), high.size());
    EXPECT_FALSE(fs::exists(work_path));

    // the long line as a signature line of TELKA.CFG: only its first 64 KiB are kept, with a word
    const MadeText config{"HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n", "x", "\r\nSIGN_END\r\nEND\r\n",
                          40 + (192u << 20)};
    write_made(dir.file("TELKA.CFG"), config.size(), config);
    write_file(msg_path, original);
    r = run_telka(dir.path().string(), {"-q", "--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{128L << 20, 128L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "telka: TELKA.CFG:5: warning: this line is longer than 65536 bytes, more than a signature, a "
                     "name or a marker can use; only its first 65536 bytes are read\n");
    std::string signed_text = new_text;
    for (std::size_t at; (at = signed_text.find("-- sig --")) != std::string::npos;)
        signed_text.replace(at, 9, std::string(65536, 'x'));
    EXPECT_TRUE(read_file(msg_path) == signed_text);

    // a profile whose tables (of 1200 lines of 64 KiB) take more than the process may hold: the file
    // named is the one being read
    std::string profile = "HOB\r\nDEF_SIGN\r\n*SIG*\r\n";
    const std::string line64k(65536, 's');
    for (int b = 1; b <= 20; ++b) {
        profile += "BOARD_" + std::string(b < 10 ? "0" : "") + std::to_string(b) + "\r\n";
        for (int e = 1; e <= 20; ++e)
            profile += std::string(e < 10 ? "0" : "") + std::to_string(e) + "CHAT\r\n" + line64k + "\r\n" + line64k +
                       "\r\n" + line64k + "\r\n";
        profile += "BOARD_END\r\n";
    }
    profile += "END\r\n";
    write_file(dir.file("TELKA.CFG"), profile);
    profile.clear();
    profile.shrink_to_fit();
    write_file(msg_path, original);
    r = run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{64L << 20, 64L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "telka: TELKA.CFG: out of memory while reading it\n");
    expect_untouched();
}

void Endings::expect_huge_line_copied(const std::string& head, const std::string& middle,
                                      const std::string& blanks) {
    const std::uint64_t text_end = head.size() + (512u << 20) - (512u << 20) % middle.size();
    const MadeText in{head, middle, blanks + "\r\n*SIG*\r\n/ES\r\n", text_end};
    write_made(msg_path, in.size(), in);
    auto r = run_telka(dir.path().string(), {"-q", "--seed", "1", "HOB.TXT"}, {}, [] {
        rlimit limit{256L << 20, 256L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // the line's last bytes may be blanks of the pattern too, and go with the rest
    std::uint64_t trimmed = text_end;
    while (static_cast<unsigned char>(middle[(trimmed - 1 - head.size()) % middle.size()]) <= 0x20) --trimmed;
    const MadeText out{head, middle, "\r\n-- sig --\r\n/ES\r\n", trimmed};
    EXPECT_EQ(differs_from_made(msg_path, out.size(), out), "");
    EXPECT_FALSE(fs::exists(work_path));
}

// A body line of 512 MiB, under an address-space limit of 256 MiB, made and checked a block at a
// time: copied exactly in pieces, its blanks inside kept and its trailing blanks, which span
// many pieces and buffers, removed. (Slow: labelled so by the build, and run on its own.)
TEST_F(Endings, HugeLineUnderAMemoryLimitIsCopiedExactly) {
    if (!kPlainBuild) GTEST_SKIP() << "an address-space limit leaves a sanitizer no room";
    expect_huge_line_copied("DW;CHAT;a huge line \x93\xFA\x96\x7B\r\n", "Shift-JIS \x93\xFA\x96\x7B and blanks \t  inside ",
                            std::string(3u << 20, ' ') + "\t ");
}

// The same with bytes of 0x80 and above from its start, in a file whose encoding no line before
// has settled: the line is judged a piece at a time, as if it came whole, so it needs no more
// memory than a short one. (Slow, as the one before.)
TEST_F(Endings, HugeLineOfHighBytesBeforeTheEncodingIsSettledIsCopiedExactly) {
    if (!kPlainBuild) GTEST_SKIP() << "an address-space limit leaves a sanitizer no room";
    expect_huge_line_copied("DW;CHAT;a huge line\r\n", "\x93\xFA\x96\x7B\x8C\xEA \xB6\xC5 Shift-JIS ", "");  // 日本語 ｶﾅ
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
