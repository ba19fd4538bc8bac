/*
 * Gives the fuzz targets a private folder tree on disk, control of standard output, whole-file
 * reads and writes, and the decoding and judging of an input. The first call that needs the tree
 * makes it and moves the process into it; later calls reuse it. Expected results come from loading
 * the configuration separately and from splitting the message into lines, and the rewritten file
 * is then held against both. A broken expectation ends in one function that prints what it knows
 * and aborts, so code after a failed check does not run.
 */
#include "fuzz_support.h"

#include "config/config_reader.h"
#include "console/fatal.h"
#include "text/sjis.h"
#include "text/random.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace telka::fuzz {

namespace {

// At namespace scope because an atexit handler takes no arguments.
std::string base_path;

// The error_code form keeps a failed removal from throwing during exit. abort() runs no atexit
// handlers, so the folder outlives a finding.
void remove_base() {
    std::error_code ec;
    std::filesystem::remove_all(base_path, ec);
}

// Made at the first input, removed when the fuzzer exits. The process then works in cwd/, so
// corpus folders must be given to the fuzzer as absolute paths.
std::string base_folder() {
    static const std::string base = [] {
        // in TMPDIR where it is set: a tmpfs there doubles the on-disk target's speed
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern
        // afterwards holds the real name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/telka-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        base_path = pattern;
        std::atexit(remove_base);
        // the run's files go to run/; the process works in cwd/, which must stay empty
        if (::mkdir((pattern + "/run").c_str(), 0700) != 0 || ::mkdir((pattern + "/cwd").c_str(), 0700) != 0 ||
            ::chdir((pattern + "/cwd").c_str()) != 0)
            std::abort();
        // the console texts of each run are not wanted on the terminal
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        return pattern + "/";
    }();
    return base;
}

// Names only, without descending into subfolders; the set lets callers compare whole listings
// regardless of readdir's order.
std::set<std::string> entries_of(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) finding(dir + " vanished");
    while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
}

}  // namespace

const std::string& scratch() {
    static const std::string dir = base_folder() + "run/";
    return dir;
}

std::set<std::string> scratch_entries() { return entries_of(scratch()); }

// Files written under a relative path land in cwd/ and show up there. The capture file that
// stdout_to_file makes in the base folder is expected, and erasing it does nothing when it is
// absent.
bool nothing_outside() {
    std::set<std::string> base = entries_of(base_folder());
    base.erase("stdout");
    return base == std::set<std::string>{"cwd", "run"} && entries_of(base_folder() + "cwd").empty();
}

// Walks a finished copy of the listing, so removing entries does not disturb a directory being
// read.
void clear_scratch() {
    for (const std::string& name : scratch_entries()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch() + name, ec);
        if (ec) finding("cannot remove " + scratch() + name + ": " + ec.message());
    }
}

// An empty path selects the capture file, emptied each time; any other file must already exist and
// is appended to. dup2 leaves descriptor 1 without the close-on-exec flag, and the spare
// descriptor is closed.
void stdout_to_file(const std::string& path) {
    const int fd = path.empty() ? ::open((base_folder() + "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                                : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) finding("cannot send standard output to " + path);
    ::close(fd);
}

// Reads by name, so it still works once stdout_to_null has moved descriptor 1 away.
std::string stdout_bytes() { return read_bytes(base_folder() + "stdout"); }

void stdout_to_null() {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) finding("cannot close standard output's file");
    ::close(fd);
}

// False where the process may not change the owner; the file then stays as it was.
bool give_away(const std::string& path, unsigned uid, unsigned gid) { return ::chown(path.c_str(), uid, gid) == 0; }

bool set_attribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

void make_read_only(const std::string& path) {
    if (::chmod(path.c_str(), 0444) != 0) finding("cannot make " + path + " read-only");
}

void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) finding("cannot write " + path);
}

// A file that cannot be opened reads as empty, the same as one with no bytes.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
std::function<std::string()> context;
}  // namespace

// One context at a time: a second object replaces the first. The destructor drops the function
// before locals it captured by reference can go out of scope.
FindingContext::FindingContext(std::function<std::string()> tell) { context = std::move(tell); }
FindingContext::~FindingContext() { context = nullptr; }

void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    if (context) std::fprintf(stderr, "%s\n", context().c_str());
    std::abort();
}


namespace {

// The lines as the scanner reads them: CRs dropped, nothing after a Ctrl-Z, trailing blanks
// removed; there is always at least one.
std::vector<std::string> text_lines(std::string_view bytes) {
    // Without a Ctrl-Z, find gives npos and substr keeps everything.
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') {
            line.resize(text_rtrim_view(line).size());
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    line.resize(text_rtrim_view(line).size());
    // A final line end starts no further line: "a\n" gives one line, "a\n\n" gives "a" and an
    // empty one, and empty input gives a single empty line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// Stricter than text_lines: "a\r\nb" is a finding because its last line is unended, while an empty
// file gives no lines.
std::vector<std::string> crlf_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos, "every output line ends with CR LF");
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}


}  // namespace

bool decode_scan_input(const std::uint8_t* data, std::size_t size, ScanInput& input) {
    if (size < 4) return false;
    // Both numbers are low byte first: 01 02 05 00 gives seed 513 and a configuration size of 5.
    // With only three bytes following, the size is cut to 3 and the message is empty.
    input.seed = data[0] | (data[1] << 8);
    std::size_t config_size = data[2] | (data[3] << 8);
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (config_size > rest.size()) config_size = rest.size();
    input.config = rest.substr(0, config_size);
    input.message = rest.substr(config_size);
    return true;
}

ProfileLines profile_lines(Platform& platform, const std::string& dir, const ConfigReading& reading) {
    ProfileLines p;
    try {
        Random rng;
        ConfigFile file(platform, Folder(dir));
        ConfigRead read;
        read.reading = reading;
        config_read(file, rng, "HOB", read);
        // Thrown inside the try, so a missing profile ends in the same loads = false as a
        // configuration that cannot be read.
        if (!read.no_profile.empty()) throw missing_profile(read);
        const SignatureTables& t = read.tables;
        p.marker = t.marker_line;
        for (const auto& sig : t.sign_table) p.lines.insert(sig.begin(), sig.end());
        for (const auto& board : t.boards)
            for (const auto& entry : board.entry) p.lines.insert(entry.begin(), entry.end());
    } catch (const Fatal&) {
        p.loads = false;
    }
    return p;
}

// Only the last 128 bytes are searched: in 300 bytes, a Ctrl-Z at 200 gives 200, but one at 100 is
// passed over and the result is 300.
std::size_t logical_length(std::string_view bytes) {
    std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
    std::size_t z = bytes.find('\x1A', from);
    return z == std::string_view::npos ? bytes.size() : z;
}

void check_rewrite(std::string_view message, const std::string& after, const std::string& marker,
                   const std::set<std::string>& table_lines) {
    std::vector<std::string> in = text_lines(message);
    std::vector<std::string> out = crlf_lines(after);
    std::set<std::string> in_set(in.begin(), in.end());
    std::size_t j = 0;
    for (const std::string& line : in) {
        // Old marker lines may vanish from the output, so they are not looked for.
        if (line == marker) continue;
        while (j < out.size() && out[j] != line) ++j;
        FUZZ_CHECK(j < out.size(), "input line missing or out of order: " + line);
        // Stepping past the match makes two equal input lines need two output lines. Input A,
        // marker, B passes with output A, X, B, provided X is a table line.
        ++j;
    }
    for (const std::string& line : out)
        FUZZ_CHECK(in_set.count(line) || table_lines.count(line), "output line from nowhere: " + line);
}

}  // namespace telka::fuzz
