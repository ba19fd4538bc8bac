#include "driver/run.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "config/config_listing.h"
#include "config/config_reader.h"
#include "driver/names.h"
#include "driver/options.h"
#include "rewrite/scanner.h"
#include "support/discarding_writer.h"
#include "support/encoding.h"
#include "support/line_reader.h"
#include "support/line_writer.h"
#include "support/fatal.h"
#include "support/fixed_texts.h"
#include "support/files.h"
#include "support/i18n.h"
#include "support/preview_writer.h"
#include "support/i18n.h"
#include "support/preview_writer.h"
#include "support/random.h"
#include "support/sjis.h"
#include "support/warnings.h"
#include "support/work_file.h"
#include "support/text.h"

namespace telka {

namespace {

// The options and what they mean, after the old usage text.
std::string options_help() {
    return std::string("\n") +
           _("usage: telka [options] FILE...\n"
             "  -n, --dry-run   write the rewritten text to standard output; change nothing\n"
             "      --check     list what the profile of FILE holds in TELKA.CFG, with warnings\n"
             "  -q, --quiet     no banner\n"
             "  -v, --verbose   report each replaced marker on standard error\n"
             "      --seed N    start the random sequence from N (0 to 65535)\n"
             "      --assume-shift-jis\n"
             "                  read the message files as Shift-JIS, whatever they look like\n"
             "                  (for one that telka takes for UTF-8, EUC-JP or ISO-2022-JP)\n"
             "  -h, --help      show this help\n"
             "  -V, --version   show the version\n"
             "      --          end the options: what follows is a file name, even if it begins with -\n"
             "A long option may be shortened to any beginning that no other has (--chec).\n") +
           "\n" +
           _("TELKA.CFG is read from the message file's folder; the profile is the message file's\n"
             "name without its extension (HOB.TXT: HOB).\n") +
           "\n" +
           _("The work file (HOB.TMP) is written beside the message file and renamed over it. One\n"
             "that is already there is never removed: telka leaves it alone and stops (status 1).\n") +
           "\n" +
           _("Exit status: 0 done (a file under 256 bytes is left alone); 1 a file could not be\n"
             "read, written or replaced, or another run was using it; 2 a bad command line,\n"
             "profile or message file. On 1 and 2 the message file is unchanged; with several\n"
             "files, the highest status of them.\n") +
           "\n" + _("See man telka for the configuration file and the message file.\n") +
           format(_("Report bugs to: %s\n"), {TELKA_BUGS});
}

// As GNU tools give it: the name and version, then the copyright and the licence.
std::string version_text() {
    return std::string("telka " TELKA_VERSION "\n") + "Copyright (C) 2026 The telka developers\n" +
           _("License: MIT (Expat) <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

// The file the user named, or failing that the entry of its folder that matches the
// upper-cased name; the name as typed when there is neither.
std::string find_message_file(Platform& platform, const std::string& typed, const RunNames& names) {
    if (file_exists(platform, typed)) return typed;
    std::string other = file_find_nocase(platform, names.dir_prefix, names.file_name, true);
    return other.empty() ? typed : other;
}

// One line for each replaced marker, written as the scan goes, through a buffer of its own:
// standard error has none, and a run may replace millions.
class ReplacementLines {
public:
    ReplacementLines(Console& console, std::string path) : console_(console), path_(std::move(path)) {}
    ReplacementLines(const ReplacementLines&) = delete;
    ReplacementLines& operator=(const ReplacementLines&) = delete;
    ~ReplacementLines() { flush(); }

    void add(const Replacement& r) {
        if (r.target != target_) {  // the encoding of the board's name, once per run of markers
            target_ = r.target;
            shown_ = console_.encode(target_, true);
        }
        out_ += path_;
        out_ += ':';
        out_ += std::to_string(r.line);
        out_ += ": ";
        out_ += shown_;
        out_ += " -> ";
        out_ += r.board ? format(_("board %s entry %s"), {std::to_string(r.board), std::to_string(r.entry)})
                        : format(_("general %s"), {std::to_string(r.entry)});
        if (r.empty) out_ += _(" (empty)");
        out_ += '\n';
        if (out_.size() >= kFlushAt) flush();
    }
    void flush() {
        console_.write_raw(Stream::err, out_);
        out_.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    Console& console_;
    std::string path_;
    std::string target_ = "\n";  // no board's name
    std::string shown_;
    std::string out_;
};

void report_summary(Console& console, const std::string& path, const ScanCounts& report) {
    auto n = [](std::uint64_t count) { return static_cast<unsigned long>(count); };
    console.write_raw(
        Stream::err,
        format(_("telka: %s: %s, %s, %s\n"),
               {path,
                format(P_("%s message followed", "%s messages followed", n(report.messages_followed)),
                       {std::to_string(report.messages_followed)}),
                format(P_("%s marker replaced", "%s markers replaced", n(report.markers_replaced)),
                       {std::to_string(report.markers_replaced)}),
                format(P_("%s excluded message passed over", "%s excluded messages passed over",
                          n(report.messages_excluded)),
                       {std::to_string(report.messages_excluded)})}));
}

}  // namespace

std::uint16_t run_clock_seed(std::string_view time_text) {
    return static_cast<std::uint16_t>(text_val(text_mid(time_text, 4, 2) + text_mid(time_text, 7, 2)));
}

void run_show_usage(Console& console) { console.write(Stream::out, fixed::kUsage); }

namespace {

void report_fatal(Console& console, const Fatal& fatal) {
    if (fatal.encoded) console.write(fatal.stream, fatal.text);
    else console.write_raw(fatal.stream, fatal.text);
    if (!fatal.diagnostic.empty()) console.write_raw(Stream::err, fatal.diagnostic);
}

// The profile to look for. A name typed in UTF-8 (a Japanese name on Linux) is looked for in
// its Shift-JIS form, the encoding of TELKA.CFG; the names on disk stay as they are.
std::string profile_to_search(Platform& platform, const std::string& file, const RunNames& names,
                              const Console& console) {
    if (!console.utf8) return names.profile_name;
    std::string typed_name = file.substr(names.dir_prefix.size());
    std::string sjis;
    if (!utf8_multibyte(typed_name)) return names.profile_name;
    if (!platform.encoding().utf8_to_sjis(typed_name, sjis))
        fail(kExitInput, format(_("%s: the name holds a character that Shift-JIS cannot hold, so no profile in "
                                  "TELKA.CFG can be named like it; rename the file"),
                                {file}));
    return run_derive_names(sjis).profile_name;
}

// Warnings that change what this run wrote.
// The warnings of one file's run: those of the work file are shown at once, those of TELKA.CFG
// wait for what the run makes of them.
class RunWarnings final : public Warnings {
public:
    explicit RunWarnings(Console& console) : console_(console) {}
    void add(Warning warning) noexcept override {
        try {
            if (warning.kind == Warning::file) console_.write_raw(Stream::err, warning.text + "\n");
            else config_.push_back(std::move(warning));
        } catch (...) {  // out of memory while a failure unwinds: the warning is lost, not the run's message
        }
    }
    // All of TELKA.CFG's (--check), or those that changed what this run wrote: a slip that
    // bears on every marker where markers were replaced, one that bears on the markers that fell
    // back to the general signatures where some did.
    void show_config(bool all, const ScanCounts& counts) const {
        if (!all && counts.markers_replaced == 0) return;
        for (const Warning& w : config_)
            if (all || changed_the_run(w.kind, counts)) console_.write_raw(Stream::err, w.text + "\n");
    }
    bool any_config() const { return !config_.empty(); }

private:
    static bool changed_the_run(Warning::Kind kind, const ScanCounts& counts) {
        switch (kind) {
        case Warning::no_marker:
        case Warning::spoiled_board:
        case Warning::keyword_as_line:
        case Warning::config_names: return true;
        case Warning::no_general:
        case Warning::blank_in_name: return counts.markers_general > 0;
        case Warning::file:
        case Warning::not_a_keyword:
        case Warning::dropped_line: return false;
        }
        return false;
    }

    Console& console_;
    std::vector<Warning> config_;
};

// A dry run to a UTF-8 terminal is shown in UTF-8; to a pipe or a file it is the exact bytes.
bool previewing(const RunContext& run, const Options& options) {
    return options.dry_run && run.console.utf8 && run.platform.is_terminal(StdStream::out);
}

// A file under 256 bytes is left alone; a marker line in it tells that the user expected
// signatures. A dry run shows it as it is.
void leave_short_file(const RunContext& run, const Options& options, const SignatureTables& tables, LineReader& in) {
    Console& console = run.console;
    const std::uint64_t markers = msg_count_markers(tables, in);
    in.close();
    if (options.dry_run) file_copy_to_stdout(run.platform, in.name(), previewing(run, options));
    if (markers > 0)
        console.write_raw(Stream::err,
                          format(P_("telka: %s: shorter than 256 bytes, so left alone; its %s marker line was not "
                                    "replaced\n",
                                    "telka: %s: shorter than 256 bytes, so left alone; its %s marker lines were not "
                                    "replaced\n",
                                    static_cast<unsigned long>(markers)),
                                 {in.name(), std::to_string(markers)}));
    if (options.verbose)
        console.write_raw(Stream::err, format(_("telka: %s: shorter than 256 bytes; left alone\n"), {in.name()}));
}

// The writer of the new text into the work file: its room is taken at once, since the new text
// is about as long as the old, and a small file gets no large buffer.
FileWriter work_file_writer(Platform& platform, WorkFile& work, const std::string& work_path,
                            const FileIdentity& read) {
    const std::uint64_t expected = read.size + read.size / 8;
    work.reserve(expected);
    BufferTuning sized;
    if (expected + 4096 < sized.buffer_size) sized.buffer_size = static_cast<std::size_t>(expected) + 4096;
    return FileWriter(platform, work.handle(), work_path, false, true, sized);
}

// One message file, as if telka had been run on it alone: its names, its profile, the message
// file opened, the work file begun, the scan into it, and the work file put in its place.
void run_file(const RunContext& run, const std::string& file, const Options& options, std::uint16_t seed) {
    Console& console = run.console;
    Platform& platform = run.platform;
    Random rng;
    rnd_seed(rng, seed);
    const RunNames names = run_derive_names(file);
    const std::string work_path = work_path_of(names);
    if (names.file_name == names.profile_name + ".TMP")
        fail(kExitFile, format(_("%s: the message file has the name of its own work file; rename it"), {file}));

    RunWarnings warnings(console);
    ConfigRead config;
    try {
        config_read(platform, rng, names.dir_prefix, profile_to_search(platform, file, names, console), config, &console,
                    &warnings);
    } catch (Fatal& f) {
        // a mistyped file name is the likelier mistake
        if (f.profile_missing && !options.check && !file_exists(platform, find_message_file(platform, file, names)))
            f.diagnostic = format(_("telka: %s: no such message file\n"), {file}) + f.diagnostic;
        // a check lists what the profile gave before it failed, and what was wrong in it
        if (options.check && config.profile_line) {
            console.write_raw(Stream::out, config_listing(config.tables, config.path, names.profile_name, console,
                                                          config.utf8, true));
            console.flush_out();
            warnings.show_config(true, {});
        }
        throw;
    }
    const SignatureTables& tables = config.tables;
    if (options.check) {
        console.write_raw(Stream::out, config_listing(tables, config.path, names.profile_name, console, config.utf8));
        if (warnings.any_config()) {
            console.flush_out();
            warnings.show_config(true, {});
        }
        return;
    }

    const std::string message_path = find_message_file(platform, file, names);
    // from here on every name is taken in the folder as it is now, whatever is renamed meanwhile
    const RunFolder folder(platform, message_path);
    const FolderName message = folder.name(message_path);
    LineReader in = LineReader::open(platform, message.folder, message.name, message.path, run.tuning);
    FileIdentity read;
    // what the file is decides at the end whether it is still the same: said now, if unknown
    if (Status st; !in.identity(read, st))
        fail(kExitFile, format(_("%s: cannot read its status: %s"), {message_path, st.reason}));
    if (in.length_units() == 0) return leave_short_file(run, options, tables, in);

    ReplacementLines lines(console, message_path);
    ReplacementSink sink;
    if (options.verbose) sink = [&lines](const Replacement& r) { lines.add(r); };
    ScanCounts counts;
    if (options.dry_run) {
        // A first pass into nothing meets any failure before a byte is shown; the second
        // replays the same draws onto standard output.
        Random replay = rng;
        DiscardingWriter nothing;
        if (options.assume_shift_jis) in.take_as_shift_jis();
        msg_scan(tables, in, nothing, rng);
        in.close();
        LineReader again = LineReader::open(platform, message.folder, message.name, message.path, run.tuning);
        if (options.assume_shift_jis) again.take_as_shift_jis();
        FileWriter out(platform, platform.standard(StdStream::out), _("standard output"), false, false);
        PreviewWriter shown(out, platform.encoding());
        LineWriter& to = previewing(run, options) ? static_cast<LineWriter&>(shown) : out;
        counts = msg_scan(tables, again, to, replay, sink);
        again.close();
        to.close();
    } else {
        WorkFile work = WorkFile::begin(platform, folder.name(work_path), message, read, warnings);
        if (read.whole_second_times()) in.keep_digest();
        FileWriter out = work_file_writer(platform, work, work_path, read);
        in.give_up_cached_pages();
        if (options.assume_shift_jis) in.take_as_shift_jis();
        counts = msg_scan(tables, in, out, rng, sink);
        in.close();
        out.close();
        work.commit(in.digest());
    }

    warnings.show_config(false, counts);
    if (options.verbose) {
        lines.flush();
        report_summary(console, message_path, counts);
    }
}

// Standard output that is one of the message files (`telka -n HOB.TXT >> HOB.TXT`) would feed
// the run its own output: refused, as cat does, before the banner is written there.
void refuse_output_into_input(const RunContext& run, const Options& options) {
    Platform& platform = run.platform;
    FileIdentity out;
    Status st;
    if (!platform.identity_of_open(platform.standard(StdStream::out), out, st) || !out.regular) return;
    for (const std::string& file : options.files) {
        if (file.empty()) continue;
        FileIdentity named;
        if (platform.identity_of_name(kCurrentFolder, find_message_file(platform, file, run_derive_names(file)), named, st) &&
            named.same_file(out))
            throw Fatal::bad_input(format(_("telka: %s: input file is output file\n"), {file}));
    }
}

}  // namespace

int run_main(int argc, const char* const* argv, const RunContext& run) {
    Console& console = run.console;
    console.attach(run.platform);
    Options options = parse_options(argc, argv);
    console.out_to_err = options.dry_run;
    // these runs make nothing but their standard output; /dev/null in place of a closed one
    // would swallow it
    if (run.output_closed && (options.version || options.help || options.check))
        throw Fatal::file_failure(_("telka: standard output is closed; there is nowhere to write what was asked for\n"));
    if (options.version) {
        console.write_raw(Stream::out, version_text());
        return kExitOk;
    }
    // a dry run's text is all it makes; /dev/null in place of a closed output would swallow it
    if (options.dry_run && !options.help && !options.check && run.output_closed)
        throw Fatal::file_failure(_("telka: standard output is closed; a dry run has nowhere to write the rewritten text\n"));
    if (!options.help && !options.check) refuse_output_into_input(run, options);
    if (!options.quiet) {
        console.write(Stream::out, "\n");
        console.write(Stream::out, fixed::kBanner, fixed::kBannerUtf8);
        console.write(Stream::out, "\n");
    }
    // A standard output that cannot be written fails the run before any file is touched.
    if (std::string failure = console.flush_out(); !failure.empty())
        fail(kExitFile, format(_("standard output: write failed: %s"), {failure}));
    if (options.help) {
        run_show_usage(console);
        console.write_raw(Stream::out, options_help());
        return kExitOk;
    }
    std::vector<std::string> files;
    for (const std::string& f : options.files)
        if (!f.empty()) files.push_back(f);
    if (files.empty()) {
        run_show_usage(console);
        return kExitOk;
    }
    // Every file starts the sequence afresh, so that its result never depends on the others.
    const std::uint16_t seed = options.seed ? *options.seed : run_clock_seed(clock_time_text(run.platform));
    int status = kExitOk;
    for (const std::string& file : files) {
        // as head(1) shows several files on a terminal
        if (files.size() > 1 && previewing(run, options)) {
            const std::string header = (&file == &files.front() ? "==> " : "\n==> ") + file + " <==\n";
            Status st;
            run.platform.write(run.platform.standard(StdStream::out), header.data(), header.size(), st);
        }
        try {
            run_file(run, file, options, seed);
        } catch (const Fatal& fatal) {
            // among several files, say which one the messages are about
            if (files.size() > 1)
                console.write_raw(Stream::err, options.check ? format(_("telka: %s:\n"), {file})
                                                             : format(_("telka: %s: left unchanged:\n"), {file}));
            report_fatal(console, fatal);
            status = std::max(status, fatal.status);
        } catch (const std::bad_alloc&) {
            // like any other failure: the work file went as the stack unwound
            console.write_raw(Stream::err, format(_("telka: %s: out of memory; the file is left unchanged\n"), {file}));
            status = std::max(status, kExitFile);
        }
    }
    return status;
}

int run_guarded(int argc, const char* const* argv, const RunContext& run) {
    Console& console = run.console;
    console.attach(run.platform);
    int status;
    try {
        status = run_main(argc, argv, run);
    } catch (const Fatal& fatal) {
        report_fatal(console, fatal);
        status = fatal.status;
    } catch (const std::bad_alloc&) {
        console.write_raw(Stream::err, _("telka: out of memory\n"));
        status = kExitFile;
    }
    if (std::string failure = console.flush_out(); !failure.empty() && status == kExitOk) {
        console.write_raw(Stream::err, format(_("telka: standard output: write failed: %s\n"), {failure}));
        status = kExitFile;
    }
    return status;
}

}  // namespace telka
