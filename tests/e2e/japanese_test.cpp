// Every end-to-end case again with LANGUAGE=ja: the old program's texts come out exactly as in
// English, a dry run's bytes and the exit status are the same, and no English message of
// telka's own is left.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/cases.h"
#include "e2e/run_binary.h"
#include "system/system_encoding.h"
#include "test_util.h"

namespace telka {
namespace {

// Two English words in a row: a word of two letters or more, a blank, then two lower-case
// letters or more. (std::regex would do, but GCC 12 warns falsely inside it.)
bool english_words(const std::string& text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t word = 0;
        while (i + word < text.size() && letter(text[i + word])) ++word;
        if (word >= 2 && i + word + 2 < text.size() && text[i + word] == ' ' && lower(text[i + word + 1]) &&
            lower(text[i + word + 2]))
            return true;
        if (word > 0) i += word - 1;
    }
    return false;
}

namespace fs = std::filesystem;
using testing::read_file;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> file_lines(const fs::path& path) { return fs::exists(path) ? lines_of(read_file(path.string())) : std::vector<std::string>{}; }

// The old program's texts, as the UTF-8 console shows them.
bool old_text(const std::string& line) {
    for (const char* start : {"ＺＲ専用マルチシグネチャ作成ツール", "　使い方：", "　　　カレントディレクトリに",
                              "ＣＦＧファイルがおかしいです:", "File not found --- ", "File can not created --- ",
                              " --- error ---"})
        if (line.starts_with(start)) return true;
    return false;
}

struct Console {
    std::vector<std::string> out, err;
};

class Japanese : public ::testing::TestWithParam<std::string> {};

TEST_P(Japanese, OldTextsStayAndNoEnglishIsLeft) {
    const fs::path c = fs::path(TELKA_CASES) / GetParam();
    const std::vector<std::string> args = file_lines(c / "args"), case_env = file_lines(c / "env");
    std::vector<std::string> env = case_env;
    bool utf8 = false, sets_lc_all = false;
    for (const std::string& e : case_env) {
        sets_lc_all |= e.starts_with("LC_ALL=");
        utf8 |= e == "LC_ALL=C.UTF-8" || e == "LANG=ja_JP.UTF-8";
    }
    // LC_ALL=C would hide LANGUAGE; an empty one keeps the case's console encoding
    if (!sets_lc_all) env.push_back("LC_ALL=");
    for (const char* e : {"LC_MESSAGES=C.UTF-8", "LANGUAGE=ja", "TELKA_LOCALEDIR=" TELKA_LOCALEDIR_BUILD}) env.push_back(e);

    testing::TempDir dir;
    if (fs::exists(c / "in")) fs::copy(c / "in", dir.path(), fs::copy_options::recursive);
    testing::RunResult r = testing::run_telka(dir.path().string(), args, env);

    EXPECT_EQ(std::to_string(r.status) + "\n", read_file((c / "status").string())) << "status";
    const bool dry_run = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "-n" || a == "--dry-run" || (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('n') != std::string::npos);
    });
    if (dry_run) {
        EXPECT_EQ(r.out, read_file((c / "stdout").string())) << "a dry run's bytes";
    }

    auto encoding = system_encoding();
    auto shown = [&](const std::string& bytes) { return lines_of(utf8 ? bytes : encoding->sjis_to_utf8(bytes, true)); };
    Console english{shown(read_file((c / "stdout").string())), shown(read_file((c / "stderr").string()))};
    Console japanese{shown(r.out), shown(r.err)};

    // the old texts, each where English has it, in the same order
    for (auto [want, got] : {std::pair{&english.out, &japanese.out}, std::pair{&english.err, &japanese.err}}) {
        std::vector<std::string> old_in_english, old_in_japanese;
        for (const std::string& l : *want)
            if (old_text(l)) old_in_english.push_back(l);
        for (const std::string& l : *got)
            if (old_text(l)) old_in_japanese.push_back(l);
        EXPECT_EQ(old_in_japanese, old_in_english);
    }

    // What may be English: the case's own files and names, the system's error texts (English where
    // the C library has no Japanese), and the copyright line.
    std::vector<std::string> allowed = {"The telka developers", "man telka"};
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            for (const std::string& l : file_lines(entry.path())) {
                allowed.push_back(encoding->sjis_to_utf8(l, true));
                allowed.push_back(l);
            }
    allowed.insert(allowed.end(), args.begin(), args.end());
    for (int e = 1; e < 134; ++e) allowed.push_back(std::strerror(e));
    std::sort(allowed.begin(), allowed.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });

    std::vector<const std::vector<std::string>*> texts = {&japanese.err};
    if (!dry_run) texts.push_back(&japanese.out);
    for (const auto* lines : texts) {
        for (const std::string& line : *lines) {
            if (old_text(line)) continue;
            std::string rest = line;
            for (const std::string& a : allowed) {
                if (a.size() < 3) continue;
                for (std::size_t at; (at = rest.find(a)) != std::string::npos;) rest.replace(at, a.size(), 1, '\x01');
            }
            EXPECT_FALSE(english_words(rest)) << "English is left: " << line;
        }
    }
}

// A binary finds the catalogues beside it, with no TELKA_LOCALEDIR to point it there: in a build
// tree (locale/ beside it) and in an install moved elsewhere (../share/locale from bin/).
// TELKA_LOCALEDIR still comes first: pointing nowhere, it leaves the English.
TEST(JapaneseCatalogue, FoundBesideTheBinary) {
    const struct {
        const char* binary;
        const char* catalogues;
        const char* env;
        const char* says;
    } cases[] = {
        {"telka", "locale", "", "'--bogus' というオプションはありません"},
        {"bin/telka", "share/locale", "", "'--bogus' というオプションはありません"},
        {"telka", "locale", "TELKA_LOCALEDIR=/nowhere ", "unrecognized option '--bogus'"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const fs::path binary = dir.path() / c.binary;
        fs::create_directories(binary.parent_path());
        fs::copy_file(TELKA_BINARY, binary);
        fs::create_directories(dir.path() / c.catalogues);
        fs::copy(TELKA_LOCALEDIR_BUILD, dir.path() / c.catalogues, fs::copy_options::recursive);
        const std::string err = (dir.path() / "err").string();
        const std::string command = "cd '" + dir.path().string() + "' && env -i LC_ALL=C.UTF-8 LANGUAGE=ja " + c.env + "'" +
                                    binary.string() +
                                    "' --bogus 2>'" + err + "'";
        EXPECT_NE(std::system(command.c_str()), 0);
        std::ifstream in(err, std::ios::binary);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find(c.says), std::string::npos) << c.binary << ": " << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Japanese, ::testing::ValuesIn(testing::e2e_cases()), testing::case_test_name);

}  // namespace
}  // namespace telka
