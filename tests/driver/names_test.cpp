#include "driver/names.h"

#include <gtest/gtest.h>

namespace telka {
namespace {

TEST(DeriveNames, Table) {
    struct Case { const char* arg; const char* dir; const char* file; const char* profile; };
    const Case cases[] = {
        {"B:\\WORK\\note.txt", "B:\\WORK\\", "NOTE.TXT", "NOTE"},
        {"C:note.txt", "C:", "NOTE.TXT", "NOTE"},
        {"readme", "", "README", "README"},
        {"a.b.txt", "", "A.B.TXT", "A"},
        {".txt", "", ".TXT", ""},
        {"B:\\WORK\\", "B:\\WORK\\", "", ""},
        {"msgs/hob.txt", "msgs/", "HOB.TXT", "HOB"},
        {"/home/u/Msgs/Hob.Txt", "/home/u/Msgs/", "HOB.TXT", "HOB"},
        {"dir/", "dir/", "", ""},
        {"a/b\\c:d.e", "a/b\\c:", "D.E", "D"},
        {"my file.txt", "", "MYFILE.TXT", "MYFILE"},
        {"   ", "", "", ""},
        // the second byte of a double-byte character is no separator: 表 is 0x95 0x5C
        {"\x95\\x.txt", "", "\x95\\X.TXT", "\x95\\X"},
        {"B:\\\x95\\\\\x95\\.txt", "B:\\\x95\\\\", "\x95\\.TXT", "\x95\\"},
        // a name in UTF-8 is read byte by byte: its 0x81 is no lead byte (ā is 0xC4 0x81)
        {"dir\xC4\x81/x.txt", "dir\xC4\x81/", "X.TXT", "X"},
        // a lead byte without a real second byte is a byte of its own: the "/" after it separates
        {"d\x81/hob.txt", "d\x81/", "HOB.TXT", "HOB"},
        {"caf\xE9/hob.txt", "caf\xE9/", "HOB.TXT", "HOB"},
        {"x\xFC:hob.txt", "x\xFC:", "HOB.TXT", "HOB"},
        {"\x82" "a.txt", "", "\x82" "a.TXT", "\x82" "a"},
    };
    for (const Case& c : cases) {
        RunNames n = run_derive_names(c.arg);
        EXPECT_EQ(n.dir_prefix, c.dir) << c.arg;
        EXPECT_EQ(n.file_name, c.file) << c.arg;
        EXPECT_EQ(n.profile_name, c.profile) << c.arg;
    }
}

TEST(DeriveNames, Paths) {
    RunNames n = run_derive_names("msgs/a.b.txt");
    EXPECT_EQ(n.dir_prefix + n.file_name, "msgs/A.B.TXT");
    EXPECT_EQ(work_path_of(n), "msgs/A.TMP");
}

}  // namespace
}  // namespace telka
