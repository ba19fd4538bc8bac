// Helpers shared by the tests: a scratch folder, whole-file reads and writes, and a check of a
// fatal ending.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "console/fatal.h"

namespace telka::testing {

// Lines joined with CR LF, the way message and configuration files are written.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A name and its number (M1, 03), made in steps: GCC 12 warns of an overlap (-Wrestrict) that
// is none in a literal + std::to_string(n).
inline std::string numbered(const char* prefix, int n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "telka-test-%08x", random());
            path_ = std::filesystem::temp_directory_path() / name;
            if (std::filesystem::create_directory(path_)) {
                std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
                return;
            }
        }
        throw std::runtime_error("no scratch folder could be made");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string prefix() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Empty when the file cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Runs fn, which must end the run; returns the Fatal for further checks.
inline Fatal expect_fatal(const std::function<void()>& fn, int status) {
    try {
        fn();
    } catch (const Fatal& f) {
        EXPECT_EQ(f.status, status) << f.text << f.diagnostic;
        return f;
    }
    ADD_FAILURE() << "expected a fatal ending";
    Fatal none = Fatal::file_failure("");
    none.status = -1;
    return none;
}

}  // namespace telka::testing
