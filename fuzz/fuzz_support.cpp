#include "fuzz_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace telka::fuzz {

const std::string& scratch() {
    static const std::string dir = [] {
        std::string pattern = "/tmp/telka-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        // the console texts of each run are not wanted on the terminal
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        return pattern + "/";
    }();
    return dir;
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

std::set<std::string> scratch_entries() {
    std::set<std::string> names;
    DIR* d = ::opendir(scratch().c_str());
    if (!d) finding("scratch folder vanished");
    while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
}

void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

}  // namespace telka::fuzz
