#include "config/config_file.h"

#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "text/random.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::crlf;

// The warnings told, as a list.
struct Collected : Warnings {
    std::vector<Warning> all;
    void add(Warning w) noexcept override { all.push_back(std::move(w)); }
};

struct ConfigFile : ::testing::Test {
    MemoryPlatform fs;
    Random rng;
};

TEST_F(ConfigFile, ConfigNameInAnotherLetterCase) {
    fs.put("telka.cfg", crlf({"HOB", "DEF_SIGN", "lower", "END"}));
    EXPECT_EQ(config_load(fs, rng, Folder(), "HOB").marker_line, "lower");
    fs.put("TELKA.CFG", crlf({"HOB", "DEF_SIGN", "exact", "END"}));
    EXPECT_EQ(config_load(fs, rng, Folder(), "HOB").marker_line, "exact");
}

TEST_F(ConfigFile, MissingFile) {
    Fatal f = testing::expect_fatal([&] { config_load(fs, rng, Folder(), "HOB"); }, kExitFile);
    EXPECT_EQ(f.text, "File not found --- TELKA.CFG\n");
}

TEST_F(ConfigFile, TwoNamesThatDifferInLetterCase) {
    fs.put("telka.cfg", crlf({"HOB", "DEF_SIGN", "lower", "END"}));
    fs.put("Telka.Cfg", crlf({"HOB", "DEF_SIGN", "mixed", "END"}));
    Collected collected;
    const std::vector<Warning>& w = collected.all;
    EXPECT_EQ(config_load(fs, rng, Folder(), "HOB", nullptr, &collected).marker_line, "mixed");  // the first in byte order
    ASSERT_EQ(w.size(), 2u);  // and no general signature
    EXPECT_EQ(w[0].kind, ConfigWarning::config_names);
    EXPECT_EQ(w[0].line, 0);
    EXPECT_EQ(w[0].text, "Telka.Cfg: warning: this folder also holds telka.cfg, whose name differs only in letter "
                         "case; telka reads Telka.Cfg");
    fs.put("sub/TELKA.CFG", crlf({"HOB", "DEF_SIGN", "exact", "SIGN_01", "s", "SIGN_END", "END"}));
    fs.put("sub/telka.cfg", "");
    collected.all.clear();
    EXPECT_EQ(config_load(fs, rng, Folder("sub/"), "HOB", nullptr, &collected).marker_line, "exact");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, "sub/TELKA.CFG: warning: this folder also holds telka.cfg, whose name differs only in letter "
                         "case; telka reads TELKA.CFG");
}

// The profile is read from the file whose encoding the first pass judged: one saved over it
// between the two passes ends the run rather than being read as the other encoding, and one put
// in its place is not read at all, since both passes read the file opened.
TEST_F(ConfigFile, AFileChangedBetweenThePassesIsRefused) {
    const std::string sjis = crlf({"HOB", "DEF_SIGN", "\x8C\xF6\x8E\xAE", "END"});  // 公式
    for (const std::string& replacement : {sjis, crlf({"HOB", "DEF_SIGN", "公式", "END"})}) {
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(in_place ? "saved over it" : "put in its place");
            fs.put("TELKA.CFG", sjis);
            FaultPlatform faults(fs);
            faults.on_call = [&](const std::string& op, const std::string& what, long n) {
                if (op != "rewind" || what != "TELKA.CFG" || n != 1) return false;
                if (!in_place) {
                    fs.put("TELKA.CFG", replacement);
                    return false;
                }
                MemoryPlatform::File& f = fs.file("TELKA.CFG");
                f.bytes = replacement;
                f.mtime = f.ctime = f.mtime + 1;
                return false;
            };
            if (!in_place) {
                EXPECT_EQ(config_load(faults, rng, Folder(), "HOB").marker_line, "\x8C\xF6\x8E\xAE");
                continue;
            }
            Fatal f = testing::expect_fatal([&] { config_load(faults, rng, Folder(), "HOB"); }, kExitFile);
            EXPECT_NE(f.text.find("TELKA.CFG: the file changed while telka read it; run telka again"), std::string::npos)
                << f.text;
        }
    }
    // a file left alone is read
    FaultPlatform faults(fs);
    EXPECT_EQ(config_load(faults, rng, Folder(), "HOB").marker_line, "\x8C\xF6\x8E\xAE");
}

}  // namespace
}  // namespace telka
