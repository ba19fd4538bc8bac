#include "files/folder.h"

#include <gtest/gtest.h>

#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "test_util.h"

namespace telka {
namespace {

// The entry found for a name in capitals: blanks count or not as asked, and of several entries
// the first in byte order.
TEST(FindNoCase, BlanksAndSeveralEntries) {
    const struct {
        std::vector<std::string> entries;
        const char* wanted;
        Blanks blanks;
        const char* found;
    } cases[] = {
        {{"hob.txt"}, "HOB.TXT", Blanks::matter, "hob.txt"},
        {{"h ob.txt"}, "HOB.TXT", Blanks::matter, ""},
        {{"h ob.txt"}, "HOB.TXT", Blanks::ignored, "h ob.txt"},
        {{"telka.cfg", "Telka.cfg", "TELKA.CFG"}, "TELKA.CFG", Blanks::matter, "TELKA.CFG"},
        {{"hob.txt", "HOB.TX"}, "HOB.TX", Blanks::matter, "HOB.TX"},
        {{"sub/hob.txt"}, "HOB.TXT", Blanks::matter, ""},  // a name below the folder is not in it
        {{}, "HOB.TXT", Blanks::ignored, ""},
    };
    for (const auto& c : cases) {
        MemoryPlatform fs;
        for (const std::string& entry : c.entries) fs.put(entry, "x");
        EXPECT_EQ(file_find_nocase(fs, Folder(), c.wanted, c.blanks), c.found)
            << c.wanted << " among " << c.entries.size() << " entries";
    }
}

// A folder held for a prefix of its own finds the names in it, and so does a prefix that goes
// beyond what the handle stands for, listed by a handle of its own that is closed again.
TEST(FindNoCase, InAHeldFolderAndBelowIt) {
    MemoryPlatform fs;
    fs.put("sub/Hob.txt", "x");
    fs.put("sub/deeper/hob.TXT", "x");
    const RunFolder run(fs, "sub/HOB.TXT");
    EXPECT_EQ(file_find_nocase(fs, run.folder("sub/"), "HOB.TXT", Blanks::matter), "Hob.txt");
    const Folder deeper = run.folder("sub/deeper/");
    EXPECT_EQ(deeper.name("x"), "deeper/x");
    EXPECT_EQ(deeper.path("x"), "sub/deeper/x");
    EXPECT_EQ(file_find_nocase(fs, deeper, "HOB.TXT", Blanks::matter), "hob.TXT");
    EXPECT_TRUE(file_exists(fs, deeper, "hob.TXT"));
    EXPECT_FALSE(file_exists(fs, deeper, "HOB.TXT"));
    EXPECT_EQ(fs.open_handles(), 1u) << "the run's folder alone";
}

// The run's folder holds its names in a handle of its own; a prefix not below it is taken from
// the current folder.
TEST(RunFolder, NamesAreTakenInTheHeldFolder) {
    MemoryPlatform fs;
    const RunFolder run(fs, "sub/HOB.TXT");
    const FolderName name = run.name("sub/HOB.TMP");
    EXPECT_NE(name.folder, kCurrentFolder);
    EXPECT_EQ(name.name, "HOB.TMP");
    EXPECT_EQ(name.path, "sub/HOB.TMP");
    const Folder other = run.folder("elsewhere/");
    EXPECT_EQ(other.handle, kCurrentFolder);
    EXPECT_EQ(other.name("HOB.TXT"), "elsewhere/HOB.TXT");
}

// A folder that cannot be opened ends the run at once, or only at require(): until then its
// names are paths from the current folder, whose calls fail in their own words.
TEST(RunFolder, AFolderThatCannotBeOpenedEndsTheRunWhenAsked) {
    MemoryPlatform memory;
    FaultPlatform fs(memory);
    fs.fail_from("open_folder", 1);
    Fatal at_once = testing::expect_fatal([&] { RunFolder run(fs, "sub/HOB.TXT"); }, kExitFile);
    EXPECT_NE(at_once.text.find("sub/: injected failure of open_folder"), std::string::npos) << at_once.text;

    const RunFolder later(fs, "sub/HOB.TXT", RunFolder::Unopened::ends_at_require);
    const FolderName name = later.name("sub/HOB.TMP");
    EXPECT_EQ(name.folder, kCurrentFolder);
    EXPECT_EQ(name.name, "sub/HOB.TMP");
    EXPECT_EQ(later.folder("sub/").handle, kCurrentFolder);
    Fatal required = testing::expect_fatal([&] { later.require(); }, kExitFile);
    EXPECT_EQ(required.text, at_once.text);
    EXPECT_EQ(memory.open_handles(), 0u);
}

}  // namespace
}  // namespace telka
