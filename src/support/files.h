// File-system steps beyond the channels: name lookup without regard to letter case, and the
// pieces of a safe replacement.
#pragma once

#include <string>
#include <string_view>

namespace telka {

// True when something (a dangling symbolic link included) has this name.
bool file_exists(const std::string& path);

// The path of the entry in the folder `dir_prefix` (empty: the current one) whose name,
// upper-cased and, with strip_blanks, without blanks, equals `wanted`; the alphabetically
// first of several; empty when there is none.
std::string file_find_nocase(const std::string& dir_prefix, std::string_view wanted, bool strip_blanks);

// Removes what a previous run may have left under `path`; a missing file is fine. Anything
// that cannot be removed (a folder, a protected entry) ends the run as a failed creation.
void file_remove_stale(const std::string& path);

// Forces the folder's entries (a rename into it) to the disk.
void dir_sync(const std::string& dir_prefix);

// Removes the file it names when the run fails, or is interrupted, before release().
class WorkFileGuard {
public:
    WorkFileGuard() = default;
    explicit WorkFileGuard(std::string path);
    WorkFileGuard(WorkFileGuard&& other) noexcept;
    WorkFileGuard& operator=(WorkFileGuard&& other) noexcept;
    WorkFileGuard(const WorkFileGuard&) = delete;
    WorkFileGuard& operator=(const WorkFileGuard&) = delete;
    ~WorkFileGuard();

    void release();

private:
    std::string path_;
    bool armed_ = false;
};

// Copies a file's bytes unchanged to standard output.
void file_copy_to_stdout(const std::string& path);

}  // namespace telka
