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
        // a double-byte character is not looked into, not even its 0x5C second byte
        {"\x95\\x.txt", "\x95\\", "X.TXT", "X"},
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
    EXPECT_EQ(message_path_of(n), "msgs/A.B.TXT");
    EXPECT_EQ(work_path_of(n), "msgs/A.TMP");
}

}  // namespace
}  // namespace telka
