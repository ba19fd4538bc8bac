// What the fuzz targets share: a private scratch folder (in TMPDIR) and checks on its contents.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "system/platform.h"

namespace telka::fuzz {

// The folder a target's files go to, with a trailing "/"; made once.
const std::string& scratch();

void write_bytes(const std::string& path, std::string_view bytes);
std::string read_bytes(const std::string& path);

// The names in the scratch folder.
std::set<std::string> scratch_entries();

// True when the run wrote nowhere but the scratch folder: the process's working folder, a
// sibling of it, is still empty, and beside them is only the standard output's file.
bool nothing_outside();

// Empties the scratch folder.
void clear_scratch();
// Standard output goes to a file of its own beside the scratch folder (emptied), or is
// appended to `path`; stdout_bytes() is what that file holds; stdout_to_null() ends either.
void stdout_to_file(const std::string& path = "");
std::string stdout_bytes();
void stdout_to_null();
// As another program would: what it does to a file on the disk, true where it could.
bool give_away(const std::string& path, unsigned uid, unsigned gid);
bool set_attribute(const std::string& path, const std::string& name, const std::string& value);
void make_read_only(const std::string& path);

// The input of both scan targets: two bytes of seed (which also choose the read buffer's size
// and the reads' length), two bytes of configuration length (little-endian), the bytes of
// TELKA.CFG, then the bytes of HOB.TXT. False when it is too short to be one.
struct ScanInput {
    unsigned seed = 0;
    std::string config;
    std::string message;
};
bool decode_scan_input(const std::uint8_t* data, std::size_t size, ScanInput& input);

// What the profile HOB of the folder `dir`, read as `reading` says, may bring into a message file.
struct ProfileLines {
    bool loads = true;
    std::string marker;
    std::set<std::string> lines;  // every line of every signature
};
ProfileLines profile_lines(Platform& platform, const std::string& dir, const ConfigReading& reading = {});

// The checks of a completed rewrite: every input line but the marker lines comes out, in
// order, trimmed; every output line is an input line or a line of the tables.
void check_rewrite(std::string_view message, const std::string& after, const std::string& marker,
                   const std::set<std::string>& table_lines);
// The file's logical length, as the scan measures it for the 256-byte rule.
std::size_t logical_length(std::string_view bytes);

// Stops the fuzzer with a finding, and what `context` (while set) tells of the run.
[[noreturn]] void finding(const std::string& what);
struct FindingContext {
    explicit FindingContext(std::function<std::string()> tell);
    ~FindingContext();
    FindingContext(const FindingContext&) = delete;
    FindingContext& operator=(const FindingContext&) = delete;
};

#define FUZZ_CHECK(cond, what)                                                \
    do {                                                                      \
        if (!(cond)) ::telka::fuzz::finding(std::string(#cond) + ": " + (what)); \
    } while (0)

}  // namespace telka::fuzz
