#include "driver/report.h"

#include <utility>

#include "config/config_warnings.h"
#include "support/i18n.h"

namespace telka {

namespace {

bool changed_the_run(Warning::Kind kind, const ScanCounts& counts) {
    if (kind == Warning::file) return false;
    switch (static_cast<ConfigWarning::Kind>(kind)) {
    case ConfigWarning::no_marker:
    case ConfigWarning::spoiled_board:
    case ConfigWarning::keyword_as_line:
    case ConfigWarning::config_names:
    case ConfigWarning::long_line: return true;
    case ConfigWarning::no_general:
    case ConfigWarning::blank_in_name: return counts.markers_general > 0;
    case ConfigWarning::not_a_keyword:
    case ConfigWarning::dropped_line: return false;
    }
    return false;
}

}  // namespace

ReplacementLines::ReplacementLines(Console& console, const std::string& path) : console_(console), path_(shown(path)) {}

void ReplacementLines::add(const Replacement& r) {
    if (r.target != target_) {  // the encoding of the board's name, once per run of markers
        target_ = r.target;
        // a mail's target is the scanner's own name for it
        shown_ = target_ == "_mail_" ? std::string(_("mail")) : console_.shown(target_);
    }
    line_ = path_;
    line_ += ':';
    line_ += std::to_string(r.line);
    line_ += ": ";
    line_ += shown_;
    line_ += " -> ";
    line_ += r.board ? format(_("board %s entry %s"), {std::to_string(r.board), std::to_string(r.entry)})
                     : format(_("general %s"), {std::to_string(r.entry)});
    if (r.dealt)
        line_ += format(_(" (dealt %s of %s)"), {std::to_string(r.dealt), std::to_string(r.round)});
    if (r.empty) line_ += _(" (empty)");
    out_ += program_message(line_);
    if (out_.size() >= kFlushAt) flush();
}

void ReplacementLines::flush() {
    console_.write_raw(Stream::err, out_);
    out_.clear();
}

void report_summary(Console& console, const std::string& path, const ScanCounts& report) {
    auto n = [](std::uint64_t count) { return static_cast<unsigned long>(count); };
    console.write_raw(
        Stream::err,
        program_message(format(_("%s: %s, %s, %s\n"),
               {path,
                format(P_("%s message followed", "%s messages followed", n(report.messages_followed)),
                       {std::to_string(report.messages_followed)}),
                format(P_("%s marker replaced", "%s markers replaced", n(report.markers_replaced)),
                       {std::to_string(report.markers_replaced)}),
                format(P_("%s excluded message passed over", "%s excluded messages passed over",
                          n(report.messages_excluded)),
                       {std::to_string(report.messages_excluded)})})));
}

void report_unchanged(Console& console, const std::string& path) {
    console.write_raw(Stream::err,
                      program_message(format(_("%s: unchanged: the rewritten text is the text it holds, byte for byte, "
                                               "so the file is left as it was\n"),
                                             {path})));
}

void report_short_file(Console& console, const std::string& path, std::uint64_t markers, bool verbose) {
    if (markers > 0)
        console.write_raw(Stream::err,
                          program_message(format(P_("%s: shorter than 256 bytes, so left alone; its %s marker line was not "
                                    "replaced\n",
                                    "%s: shorter than 256 bytes, so left alone; its %s marker lines were not "
                                    "replaced\n",
                                    static_cast<unsigned long>(markers)),
                                 {path, std::to_string(markers)})));
    if (verbose)
        console.write_raw(Stream::err, program_message(format(_("%s: shorter than 256 bytes; left alone\n"), {path})));
}

void RunWarnings::add(Warning warning) noexcept {
    try {
        if (warning.kind == Warning::file) console_.write_raw(Stream::err, program_message(warning.text));
        else config_.push_back(std::move(warning));
    } catch (...) {  // out of memory while a failure unwinds: the warning is lost, not the run's message
    }
}

void RunWarnings::show_config(bool all, const ScanCounts& counts) const {
    if (!all && counts.markers_replaced == 0) return;
    for (const Warning& w : config_)
        if (all || changed_the_run(w.kind, counts)) console_.write_raw(Stream::err, program_message(w.text));
}

void report_fatal(Console& console, const Fatal& fatal) {
    if (fatal.encoded) console.write(fatal.stream, fatal.text);
    else console.write_raw(fatal.stream, fatal.text);
    if (!fatal.diagnostic.empty()) console.write_raw(Stream::err, fatal.diagnostic);
}

void report_file_fatal(Console& console, const Fatal& fatal, const std::string& file, bool several, bool check) {
    if (several)
        console.write_raw(Stream::err, check ? program_message(format(_("%s:\n"), {file}))
                                             : program_message(format(_("%s: left unchanged:\n"), {file})));
    report_fatal(console, fatal);
}

void report_file_out_of_memory(Console& console, const std::string& file) {
    console.write_raw(Stream::err, program_message(format(_("%s: out of memory; the file is left unchanged\n"), {file})));
}

}  // namespace telka
