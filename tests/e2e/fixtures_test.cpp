// Every folder under cases/ is one run of the binary:
//   args     the arguments, one a line
//   env      optional, extra environment entries, one a line
//   in/      the folder telka runs in (none: an empty one)
//   out/     optional, the folder's exact contents afterwards (default: in/, unchanged)
//   stdout, stderr, status   what it must write and return
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/cases.h"
#include "e2e/run_binary.h"
#include "test_util.h"

namespace telka {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    if (!fs::exists(path)) return lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> folder_contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file(entry.path().string());
    return files;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, RunsAsRecorded) {
    const fs::path c = fs::path(TELKA_CASES) / GetParam();
    testing::TempDir dir;
    if (fs::exists(c / "in")) fs::copy(c / "in", dir.path(), fs::copy_options::recursive);  // git keeps no empty folder

    testing::RunResult r = testing::run_telka(dir.path().string(), lines_of((c / "args").string()), lines_of((c / "env").string()));

    EXPECT_EQ(r.out, read_file((c / "stdout").string())) << "stdout";
    EXPECT_EQ(r.err, read_file((c / "stderr").string())) << "stderr";
    EXPECT_EQ(std::to_string(r.status) + "\n", read_file((c / "status").string())) << "status";
    const fs::path expected = fs::exists(c / "out") ? c / "out" : c / "in";
    auto got = folder_contents(dir.path());
    auto want = fs::exists(expected) ? folder_contents(expected) : std::map<std::string, std::string>{};
    for (const auto& [name, bytes] : want) {
        ASSERT_TRUE(got.count(name)) << name << " is missing";
        EXPECT_EQ(got[name], bytes) << name << " differs";
    }
    for (const auto& [name, bytes] : got) EXPECT_TRUE(want.count(name)) << name << " should not be there";
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(testing::e2e_cases()), testing::case_test_name);

}  // namespace
}  // namespace telka

#include "console/console.h"
#include "text/encoding.h"
#include "system/platform.h"

namespace telka {
namespace {

// The folder that README's demo uses: board signatures, a general one for the mail, an
// excluded board and a message without a marker.
TEST(Examples, RewriteUnderSeed1) {
    testing::TempDir dir;
    for (const char* name : {"TELKA.CFG", "HOB.TXT"})
        fs::copy_file(fs::path(TELKA_EXAMPLES) / name, dir.path() / name);
    testing::RunResult r = testing::run_telka(dir.path().string(), {"--seed", "1", "HOB.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string want =
        "DW;CHAT;週末の予定について\r\n"
        "みなさん、こんにちは。\r\n"
        "週末はお花見に行きます。\r\n"
        "【雑談】\r\n"
        "  ではまた明日。\r\n"
        "  山田\r\n"
        "/ES\r\n"
        "DW;NEWS;システム停止のお知らせ\r\n"
        "明日の夜、メンテナンスを行います。\r\n"
        "《お知らせ係》山田太郎\r\n"
        "/ES\r\n"
        "DW;OFFICIAL;公式発表\r\n"
        "この掲示板には署名を入れません。\r\n"
        "*SIG*\r\n"
        "/ES\r\n"
        "DM;SUZUKI;お元気ですか\r\n"
        "鈴木さん、先日はありがとうございました。\r\n"
        "――　今日も良い一日を　――　山田\r\n"
        "/ES\r\n"
        "DW;BOOKS;最近読んだ本\r\n"
        "署名のない書き込みです。\r\n"
        "/ES\r\n";
    EXPECT_EQ(system_platform().encoding().sjis_to_utf8(read_file((dir.path() / "HOB.TXT").string()), true), want);
}

}  // namespace
}  // namespace telka
