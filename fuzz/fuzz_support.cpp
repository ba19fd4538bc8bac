#include "fuzz_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telka::fuzz {

namespace {

std::string base_path;

void remove_base() {
    std::error_code ec;
    std::filesystem::remove_all(base_path, ec);
}

// Made at the first input, removed when the fuzzer exits. The process then works in cwd/, so
// corpus folders must be given to the fuzzer as absolute paths.
std::string base_folder() {
    static const std::string base = [] {
        std::string pattern = "/tmp/telka-fuzz-XXXXXX";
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

bool nothing_outside() {
    return entries_of(base_folder()) == std::set<std::string>{"cwd", "run"} && entries_of(base_folder() + "cwd").empty();
}

void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) finding("cannot write " + path);
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

}  // namespace telka::fuzz
