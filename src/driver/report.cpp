#include "driver/report.h"

#include <utility>

#include "config/config_warnings.h"
#include "console/i18n.h"

namespace telka {

namespace {

// `effects`: the run's closing line tells what slips did, and a keyword that was not one may
// be their cause.
bool changed_the_run(Warning::Kind kind, const ScanCounts& counts, bool effects) {
    if (kind == Warning::file) return false;
    switch (static_cast<ConfigWarning::Kind>(kind)) {
    case ConfigWarning::no_marker:
    case ConfigWarning::spoiled_board:
    case ConfigWarning::keyword_as_line:
    case ConfigWarning::entry_zero:
    case ConfigWarning::config_names:
    case ConfigWarning::long_line: return true;
    case ConfigWarning::no_general:
    case ConfigWarning::blank_in_name: return counts.markers_general > 0;
    case ConfigWarning::not_a_keyword: return effects;
    case ConfigWarning::dropped_line: return false;
    }
    return false;
}

// The boards that slips lost (watched by the scan in this order) whose markers took general
// signatures here, with how many.
std::vector<std::pair<const LostBoard*, std::uint64_t>> lost_here(const std::vector<LostBoard>& lost,
                                                                 const ScanCounts& counts) {
    std::vector<std::pair<const LostBoard*, std::uint64_t>> here;
    for (std::size_t i = 0; i < lost.size() && i < counts.watched_general.size(); ++i)
        if (counts.watched_general[i]) here.emplace_back(&lost[i], counts.watched_general[i]);
    return here;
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
    else line_ += " \"" + console_.shown(r.first_line) + "\"";
    out_ += program_message(line_);
    if (out_.size() >= kFlushAt) flush();
}

void ReplacementLines::add_near_miss(const NearMiss& miss, std::string_view marker) {
    std::string how;
    auto also = [&how](const std::string& what) { how += (how.empty() ? "" : _("; ")) + what; };
    const unsigned d = miss.differences;
    if (d & NearMiss::letter_case) also(_("its letter case differs"));
    if ((d & NearMiss::full_width) && (d & NearMiss::half_width)) also(_("its full-width and half-width forms differ"));
    else if (d & NearMiss::full_width) also(_("it is written in full-width characters"));
    else if (d & NearMiss::half_width) also(_("it is written in half-width characters"));
    if (d & NearMiss::blanks_before)
        also(format(P_("a blank comes before it", "%s blanks come before it", static_cast<unsigned long>(miss.before)),
                    {std::to_string(miss.before)}));
    if (d & NearMiss::other_blanks_before) also(_("the blanks before it differ"));
    if (d & NearMiss::spaces_after)
        also(format(P_("an ideographic space follows it", "%s ideographic spaces follow it",
                       static_cast<unsigned long>(miss.after)),
                    {std::to_string(miss.after)}));
    if (d & NearMiss::other_blanks_after) also(_("the blanks after it differ"));
    out_ += program_message(format(_("%s:%s: warning: \"%s\" is not the marker \"%s\" (%s); it is left as it is"),
                                   {path_, std::to_string(miss.line), console_.shown(miss.text),
                                    console_.shown(marker), how}));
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

void report_nothing_replaced(Console& console, const std::string& path, const std::string& marker) {
    console.write_raw(Stream::err, program_message(format(_("%s: no message body holds the marker line \"%s\"; nothing "
                                                            "was replaced"),
                                                          {path, console.shown(marker)})));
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

void RunWarnings::show_config(bool all, const ScanCounts& counts, const std::vector<LostBoard>& lost) const {
    if (!all && counts.markers_replaced == 0) return;
    const bool effects = counts.markers_empty > 0 || !lost_here(lost, counts).empty();
    for (const Warning& w : config_)
        if (all || changed_the_run(w.kind, counts, effects)) console_.write_raw(Stream::err, program_message(w.text));
}

void report_slip_effects(Console& console, const std::string& path, const ScanCounts& counts,
                         const std::vector<LostBoard>& lost) {
    std::string said;
    auto also = [&said](const std::string& what) { said += (said.empty() ? "" : _("; ")) + what; };
    if (counts.markers_empty)
        also(format(P_("%s marker got an empty signature and was deleted (line %s)",
                       "%s markers got an empty signature and were deleted (the first on line %s)",
                       static_cast<unsigned long>(counts.markers_empty)),
                    {std::to_string(counts.markers_empty), std::to_string(counts.first_empty_line)}));
    for (const auto& [board, markers] : lost_here(lost, counts))
        also(format(P_("%s, so its %s marker got a general signature", "%s, so its %s markers got general signatures",
                       static_cast<unsigned long>(markers)),
                    {board->what, std::to_string(markers)}));
    if (said.empty()) return;
    console.write_raw(Stream::err, program_message(format(_("%s: warning: what TELKA.CFG did to this file: %s"), {path, said})));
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
