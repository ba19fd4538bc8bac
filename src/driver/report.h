// What a run tells on standard error of what it did: the lines of -v, its summary, the warnings
// that bear on it, and a fatal ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "rewrite/scanner.h"
#include "console/console.h"
#include "console/fatal.h"
#include "console/warnings.h"

namespace telka {

// One line for each replaced marker, written as the scan goes, through a buffer of its own:
// standard error has none, and a run may replace millions.
class ReplacementLines {
public:
    ReplacementLines(Console& console, const std::string& path);
    ReplacementLines(const ReplacementLines&) = delete;
    ReplacementLines& operator=(const ReplacementLines&) = delete;
    // A file whose run fails is left unchanged: the lines still held would tell of markers
    // that were not replaced, before the line that says so.
    ~ReplacementLines() {
        if (std::uncaught_exceptions() == 0) flush();
    }

    void add(const Replacement& r);
    // A body line that is almost the marker, told as a warning in its place among the lines.
    void add_near_miss(const NearMiss& miss, std::string_view marker);
    void flush();

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    Console& console_;
    std::string path_;
    std::string target_ = "\n";  // no board's name
    std::string shown_;
    std::string line_;
    std::string out_;
};

// The counts of a file's scan, for -v.
void report_summary(Console& console, const std::string& path, const ScanCounts& report);

// For -v: the rewritten text was the text the file held, so it was left as it was.
void report_unchanged(Console& console, const std::string& path);
// A file whose scan replaced no marker line says so.
void report_nothing_replaced(Console& console, const std::string& path, const std::string& marker);

// A file under 256 bytes, left alone: said when marker lines in it were not replaced, and for -v.
void report_short_file(Console& console, const std::string& path, std::uint64_t markers, bool verbose);

// The warnings of one file's run: those of the work file are shown at once, those of TELKA.CFG
// wait for what the run makes of them.
class RunWarnings final : public Warnings {
public:
    explicit RunWarnings(Console& console) : console_(console) {}
    void add(Warning warning) noexcept override;
    // All of TELKA.CFG's (--check), or those that changed what this run wrote: a slip that
    // bears on every marker where markers were replaced, one that bears on the markers that fell
    // back to the general signatures where some did.
    void show_config(bool all, const ScanCounts& counts, const std::vector<LostBoard>& lost = {}) const;
    bool any_config() const { return !config_.empty(); }

private:
    Console& console_;
    std::vector<Warning> config_;
};

// After a run, one line of what TELKA.CFG's slips did to this file: markers deleted by an empty
// signature, boards lost whose markers took the general signatures. Nothing when they did nothing.
void report_slip_effects(Console& console, const std::string& path, const ScanCounts& counts,
                         const std::vector<LostBoard>& lost);

// A fatal ending's message, on the stream it names.
void report_fatal(Console& console, const Fatal& fatal);

// The same for one file of the run; among `several`, said first which one it is about.
void report_file_fatal(Console& console, const Fatal& fatal, const std::string& file, bool several, bool check);

// A file's run that ran out of memory.
void report_file_out_of_memory(Console& console, const std::string& file);

}  // namespace telka
