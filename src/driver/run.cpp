#include "driver/run.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/config_listing.h"
#include "config/config_reader.h"
#include "driver/deck_file.h"
#include "driver/names.h"
#include "driver/options.h"
#include "driver/report.h"
#include "driver/usage.h"
#include "rewrite/scanner.h"
#include "rewrite/text_problems.h"
#include "files/discarding_writer.h"
#include "text/encoding.h"
#include "files/line_reader.h"
#include "files/line_writer.h"
#include "console/fatal.h"
#include "text/fixed_texts.h"
#include "files/files.h"
#include "files/folder.h"
#include "console/i18n.h"
#include "files/preview_writer.h"
#include "text/random.h"
#include "text/sjis.h"
#include "console/status_text.h"
#include "console/warnings.h"
#include "files/commit_queue.h"
#include "files/work_file.h"
#include "text/text.h"
#include "text/unicode_names.h"

namespace telka {

namespace {

// An operand's names, resolved once in the folder held for it, before anything is read: the
// folder, and the message file found and opened (the file the user named, or failing that the
// entry of its folder that matches the upper-cased name; the name as typed when there is
// neither; --check, which reads no message file, only finds it). TELKA.CFG's name and the work
// file's are taken in the same folder.
struct Operand {
    RunNames names;
    RunFolder folder;
    Folder here;
    FolderName message;
    bool missing = false;  // nothing has the name (told when asked for)
    bool other = false;    // it is another name than the one typed (in other letter case, or without its blanks)
    Handle h = kNoHandle;  // the message file, until its reader takes it
    Status failure;        // why it could not be opened

    Operand(Platform& platform, const std::string& typed, Find find = Find::and_open)
        : names(run_derive_names(typed)), folder(platform, typed, RunFolder::Unopened::ends_at_require), here(folder.folder(names.dir_prefix)),
          platform_(platform) {
        const std::string leaf = typed.substr(names.dir_prefix.size());
        FoundFile found = file_find_open(platform, here, leaf, names.file_name, Blanks::ignored, find);
        message = found.other ? FolderName{here.handle, here.name(found.entry), here.path(found.entry)}
                              : FolderName{here.handle, here.name(leaf), typed};
        missing = found.missing;
        other = found.other;
        h = found.h;
        failure = std::move(found.failure);
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    ~Operand() {
        Status ignored;
        if (h != kNoHandle) platform_.close(h, ignored);
    }

    // The message file as the run reads it; the run ends as an open by its name would.
    LineReader reader(const BufferTuning& tuning) {
        const Handle taken = h;
        h = kNoHandle;
        return LineReader::of_open(platform_, taken, failure, true, message.path, tuning);
    }

private:
    Platform& platform_;
};

// The file used is not the name typed: said, whatever -q, since it is the user's text.
void say_other_file(Console& console, const std::string& typed, const std::string& used, bool dry_run) {
    console.write_raw(Stream::err, program_message(format(dry_run ? _("%s: no such file; previewing %s\n")
                                                                  : _("%s: no such file; rewriting %s\n"),
                                                          {typed, used})));
}

// The one line of telka's own for a message file that is not there.
std::string no_message_file(const std::string& typed) {
    return program_message(format(_("%s: no such message file\n"), {typed}));
}

}  // namespace

std::string run_clock_text(Platform& platform) {
    int hour = 0, minute = 0, second = 0;
    platform.local_time(hour, minute, second);
    return clock_time_text(hour, minute, second);
}

std::uint16_t run_clock_seed(std::string_view time_text) {
    return static_cast<std::uint16_t>(text_val(text_mid(time_text, 4, 2) + text_mid(time_text, 7, 2)));
}

namespace {

// The profile to look for. A name typed in UTF-8 (a Japanese name on Linux) is looked for in
// its Shift-JIS form, the encoding of TELKA.CFG; the names on disk stay as they are.
std::string profile_to_search(Platform& platform, const std::string& file, const RunNames& names,
                              const Console& console) {
    // a Windows name beyond Shift-JIS: its folder and extension are fine, its profile is not
    if (platform.names_escape_unicode() && holds_unicode_escape(names.profile_name))
        fail(kExitInput, format(_("%s: the profile name %s holds a character that Shift-JIS cannot hold, so no "
                                  "profile in TELKA.CFG can be named like it; rename the file"),
                                {file, names.profile_name}));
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

// A dry run to a terminal is shown with its controls quoted, and in UTF-8 on a UTF-8 terminal;
// to a pipe or a file it is the exact bytes.
bool previewing(const RunContext& run, const Options& options) {
    return options.dry_run && run.platform.is_terminal(StdStream::out);
}

[[noreturn]] void output_is_input(const std::string& file) {
    throw Fatal::bad_input(program_message(format(_("%s: input file is output file\n"), {file})));
}

// The standard streams that are regular files, as they are open: the ones a run could write
// into a message file.
struct StreamFiles {
    std::optional<FileIdentity> out, err;
    explicit StreamFiles(Platform& platform) {
        for (StdStream s : {StdStream::out, StdStream::err}) {
            FileIdentity id;
            Status st;
            if (platform.identity_of_open(platform.standard(s), id, st) && id.regular)
                (s == StdStream::out ? out : err) = id;
        }
    }
    bool any() const { return out || err; }
};

// Standard output or error that is the message file `file` (`telka -n HOB.TXT 2>>HOB.TXT`) would
// feed the run its own output: refused, as cat does for output. Nothing is written into the
// file: a standard error that is it has the refusal on standard output, unless that is it too.
void refuse_streams_into(Console& console, const StreamFiles& streams, const FileIdentity& file,
                         const std::string& typed) {
    const bool out = streams.out && streams.out->same_file(file);
    const bool err = streams.err && streams.err->same_file(file);
    if (!out && !err) return;
    if (err) {
        console.err_to_out = true;
        console.silent = out;
    }
    output_is_input(typed);
}

// A dry run's text on a network file system may fail only as standard output is closed.
void output_closes(Platform& platform) {
    if (Status st; !platform.flush_close(platform.standard(StdStream::out), st))
        fail(kExitFile, format(_("standard output: close failed: %s"), {status_text(st)}));
}

// A file under 256 bytes is left alone; a marker line in it tells that the user expected
// signatures. A dry run shows it as it is.
void leave_short_file(const RunContext& run, const Options& options, const SignatureTables& tables, LineReader& in,
                      const FolderName& message) {
    Console& console = run.console;
    const std::uint64_t markers = msg_count_markers(tables, in);
    in.close();
    if (options.dry_run) {
        file_copy_to_stdout(run.platform, message.folder, message.name, message.path,
                            {.to_terminal = previewing(run, options), .utf8 = console.utf8});
        output_closes(run.platform);
    }
    report_short_file(console, in.name(), markers, options.verbose);
}

// The writer of the new text into the work file: its room is taken at once, since the new text
// is about as long as the old, and a small file gets no large buffer, nor a thread for syncs
// that it would never make.
FileWriter work_file_writer(Platform& platform, WorkFile& work, const std::string& work_path,
                            const FileIdentity& read, const BufferTuning& tuning) {
    const std::uint64_t expected = read.size + read.size / 8;
    work.reserve(expected);
    BufferTuning sized;
    // a quarter of the file at a time, so that a middling one has syncs behind too
    const std::uint64_t stride = std::min(tuning.sync_behind, std::max(expected / 4, kSyncBehindLeast));
    sized.sync_behind = expected >= stride ? stride : 0;
    if (expected + 4096 < sized.buffer_size) sized.buffer_size = static_cast<std::size_t>(expected) + 4096;
    return FileWriter(platform, work.handle(), work_path, {.durable = true}, sized);
}

// Where TELKA.CFG reads as well as UTF-8 as Shift-JIS: its board and exclusion names that the
// other reading makes other names, for the scan to look for in the command lines, each as read
// (names[2k]) and as the other reading has it (names[2k + 1]).
struct OtherReading {
    std::vector<bool> exclusion;  // of each pair: an exclusion, else a board name
    NameProbe probe;
};

bool other_reading(ConfigFile& file, const std::string& profile, const ConfigRead& config, Random rng,
                   OtherReading& other) {
    if (!config.either_way) return false;
    ConfigRead alt;
    alt.reading.as_utf8 = !config.utf8;
    alt.reading.as_shift_jis = config.utf8;
    try {
        config_read(file, rng, profile, alt);  // its own draw, on a copy
    } catch (const Fatal&) {
        return false;  // the other reading has no such profile: this one is the only one
    }
    if (!alt.no_profile.empty()) return false;
    auto pair = [&](std::string taken, std::string read_so, bool exclusion) {
        text_upper(taken);
        text_upper(read_so);
        if (taken == read_so || taken.empty() || read_so.empty()) return;
        other.probe.names.push_back(std::move(taken));
        other.probe.names.push_back(std::move(read_so));
        other.exclusion.push_back(exclusion);
    };
    const SignatureTables &a = config.tables, &b = alt.tables;
    for (int nn = 1; nn <= std::min(a.board_count, b.board_count); ++nn)
        pair(a.boards[static_cast<std::size_t>(nn)].name, b.boards[static_cast<std::size_t>(nn)].name, false);
    for (int nn = 1; nn <= std::min(a.exclude_count, b.exclude_count); ++nn)
        pair(a.exclude_list[static_cast<std::size_t>(nn)], b.exclude_list[static_cast<std::size_t>(nn)], true);
    return !other.exclusion.empty();
}

// A name of TELKA.CFG that no command line of the message file has, while its other reading
// does, tells that the guess was wrong: the run would give signatures where the user excluded
// them, or the general ones to a board.
void refuse_wrong_reading(const Console& console, const ConfigRead& config, const OtherReading& other,
                          const std::string& message_path) {
    const std::vector<std::string>& names = other.probe.names;
    const std::vector<bool>& seen = other.probe.seen;
    for (std::size_t k = 0; k < other.exclusion.size(); ++k) {
        if (seen[2 * k] || !seen[2 * k + 1]) continue;
        const std::string taken = console.encode(names[2 * k], true), read_so = console.encode(names[2 * k + 1], true);
        const std::string as = config.utf8 ? "UTF-8" : "Shift-JIS", as_other = config.utf8 ? "Shift-JIS" : "UTF-8";
        throw Fatal::bad_input(program_message(format(
            other.exclusion[k]
                ? _("%s: it reads as well as UTF-8 as Shift-JIS, and was read as %s; so read, its exclusion %s "
                    "matches no command line of %s, but read as %s it is %s, which one does; to make it certain, save "
                    "TELKA.CFG with a UTF-8 byte-order mark (for UTF-8), or run telka with --assume-shift-jis (for "
                    "Shift-JIS)\n")
                : _("%s: it reads as well as UTF-8 as Shift-JIS, and was read as %s; so read, its board name %s "
                    "matches no command line of %s, but read as %s it is %s, which one does; to make it certain, save "
                    "TELKA.CFG with a UTF-8 byte-order mark (for UTF-8), or run telka with --assume-shift-jis (for "
                    "Shift-JIS)\n"),
            {config.path, as, taken, message_path, as_other, read_so})));
    }
}

// Told before the run's other lines: the signatures are in Shift-JIS whatever the file is.
void warn_encoding_doubt(Warnings& warnings, const LineReader& in) {
    std::string text = message_encoding_doubt(in.name(), in.encoding_doubt());
    if (!text.empty()) warnings.add({Warning::file, 0, std::move(text)});
}

// TELKA.CFG's profile for the message file; a check lists what the profile gave before it
// failed, and what was wrong in it. `message_owner`: as config_read takes it.
void load_profile(const RunContext& run, const Options& options, ConfigFile& file, const std::string& typed,
                  const Operand& operand, Random& rng, ConfigRead& config, RunWarnings& warnings, ConfigMemo* memo) {
    Console& console = run.console;
    Platform& platform = run.platform;
    auto message_owner = [&]() -> std::optional<std::uint32_t> {
        FileIdentity id;
        Status st;
        if (operand.missing || !platform.identity_of_name(operand.message.folder, operand.message.name, id, st))
            return std::nullopt;
        return id.uid;
    };
    config.reading.as_shift_jis = options.assume_shift_jis;
    try {
        config_read(file, rng, profile_to_search(platform, typed, operand.names, console), config, &console, &warnings,
                    message_owner, memo);
    } catch (const Fatal&) {
        if (options.check && config.profile_line) {
            console.write_raw(Stream::out, config_listing(config.tables, config.path, operand.names.profile_name, console,
                                                          config.utf8, true));
            console.flush_out();
            warnings.show_config(true, {});
        }
        throw;
    }
    if (!config.no_profile.empty()) {
        // A mistyped file name is the likelier mistake: told as a missing file, whatever TELKA.CFG
        // holds, with the old program's own line for it rather than its line for a bad profile.
        if (!options.check && operand.missing) throw Fatal::file_not_found(operand.message.path, no_message_file(typed));
        throw missing_profile(config);
    }
}

// --check: the profile listed, with what is wrong in it and in the decks kept beside it; nothing
// is written. True when it warned.
bool check_profile(const RunContext& run, const Options& options, ConfigFile& file, const Operand& operand,
                   const ConfigRead& config, RunWarnings& warnings) {
    Console& console = run.console;
    console.write_raw(Stream::out, config_listing(config.tables, config.path, operand.names.profile_name, console,
                                                  config.utf8));
    if (config.either_way)
        console.write_raw(Stream::out, format(config.utf8 ? _("%s: it could be read either way, as UTF-8 text or as "
                                                              "Shift-JIS, and is read as UTF-8; to make it certain, "
                                                              "save it with a UTF-8 byte-order mark, or run telka with "
                                                              "--assume-shift-jis to read it as Shift-JIS\n")
                                                            : _("%s: it could be read either way, as UTF-8 text or as "
                                                                "Shift-JIS, and is read as Shift-JIS; to make it "
                                                                "certain, run telka with --assume-shift-jis, or save it "
                                                                "with a UTF-8 byte-order mark to read it as UTF-8\n"),
                                              {config.path}));
    const bool warned = warnings.any_config();
    if (warned) {
        console.flush_out();
        warnings.show_config(true, {});
    }
    if (options.spread && options.keep_decks) {
        console.flush_out();
        DeckKeeping(run.platform, operand.folder, operand.here, file, config, false, warnings);
    }
    return warned;
}

// What every pass of the scan over one message file shares: the tables, what the run tells of
// the lines, and the other reading of TELKA.CFG to look for.
struct FileScan {
    const SignatureTables& tables;
    const ConfigRead& config;
    const Console& console;
    Warnings& warnings;
    const std::string& path;
    bool as_shift_jis;
    OtherReading other;
    NameProbe* probe = nullptr;  // the other reading's names, where there are any
    ReplacementSink sink;        // with -v
    NearMissSink near;
    std::vector<std::string> lost_boards;  // for the closing line of what slips did

    FileScan(const SignatureTables& t, const ConfigRead& c, const Console& con, Warnings& w, const std::string& p,
             bool sjis)
        : tables(t), config(c), console(con), warnings(w), path(p), as_shift_jis(sjis) {}
    FileScan(const FileScan&) = delete;  // probe points into it
    FileScan& operator=(const FileScan&) = delete;

    // What a pass is for. `told`: the pass whose lines are told, and whose reading decides; only
    // the first pass of a dry run is not. `judged`: the pass that judges the file (its encoding,
    // the other reading of TELKA.CFG).
    struct Role {
        bool told = false;
        bool judged = false;
    };

    // One pass over the file `in` into `out`, read to its end and checked whole.
    ScanCounts pass(LineReader& in, LineWriter& out, Random& rng, RunDecks::ForFile* deal, Role role) {
        const bool told = role.told, judged = role.judged;
        if (as_shift_jis) in.take_as_shift_jis();
        const ScanCounts counts = msg_scan(tables, in, out, rng, told ? sink : ReplacementSink{}, deal,
                                           told ? near : NearMissSink{}, told ? lost_boards : std::vector<std::string>{},
                                           judged ? probe : nullptr);
        in.check_whole();
        if (judged) {
            if (probe) refuse_wrong_reading(console, config, other, path);
            warn_encoding_doubt(warnings, in);
        }
        in.close();
        return counts;
    }
};

// A dry run: a first pass into nothing meets any failure before a byte is shown; the second
// replays the same draws, and deals from the same decks, onto standard output.
ScanCounts preview_file(const RunContext& run, const Options& options, FileScan& scan, LineReader& in,
                        const FolderName& message, Random& rng, RunDecks* decks, RunDecks::ForFile* deal) {
    Platform& platform = run.platform;
    Random replay = rng;
    const RunDecks no_decks;
    RunDecks::ForFile first(decks ? *decks : no_decks);
    DiscardingWriter nothing;
    scan.pass(in, nothing, rng, decks ? &first : nullptr, {.judged = true});
    LineReader again = LineReader::open(platform, message.folder, message.name, message.path, run.tuning);
    FileWriter out(platform, platform.standard(StdStream::out), _("standard output"));
    PreviewWriter shown(out, platform.encoding(), run.console.utf8);
    LineWriter& to = previewing(run, options) ? static_cast<LineWriter&>(shown) : out;
    const ScanCounts counts = scan.pass(again, to, replay, deal, {.told = true});
    to.close();
    output_closes(platform);
    return counts;
}

// The real pass: the new text into the work file, which then takes the message file's place,
// unless it is the very text read. True when the file was left as it was.
bool rewrite_file(const RunContext& run, FileScan& scan, LineReader& in, const FolderName& message,
                  const FolderName& work_name, const FileIdentity& read, Random& rng, RunDecks::ForFile* deal,
                  RunWarnings& warnings, ScanCounts& counts) {
    WorkFile work = WorkFile::begin(run.platform, work_name, message, read, warnings);
    // to tell whether the new text is the old one, and (where times cannot) whether the file still is
    in.keep_digest();
    FileWriter out = work_file_writer(run.platform, work, work_name.path, read, run.tuning);
    in.give_up_cached_pages();
    counts = scan.pass(in, out, rng, deal, {.told = true, .judged = true});
    out.close();
    // a run over a file already signed writes what it read: the file is left as it was
    if (work.drop_if_same(in.digest(), out.digest())) return true;
    work.commit(in.digest(), run.commits);
    return false;
}

// The closing lines of a file's run.
void report_file(Console& console, const Options& options, const std::string& path, const SignatureTables& tables,
                 const ConfigRead& config, RunWarnings& warnings, ReplacementLines& lines, const ScanCounts& counts,
                 bool unchanged) {
    warnings.show_config(false, counts, config.lost_boards);
    lines.flush();
    report_slip_effects(console, path, counts, config.lost_boards);
    if (counts.markers_replaced == 0) report_nothing_replaced(console, path, tables.marker_line);
    if (options.verbose) {
        report_summary(console, path, counts);
        if (unchanged) report_unchanged(console, path);
    }
}

// The message file opened for its scan, and what it is (`read`), which decides at the end whether
// it is still the same: a missing file, a folder that could not be held, a file that cannot be
// looked at or that standard output or error is, end the run.
LineReader open_message(const RunContext& run, Operand& operand, const std::string& typed, FileIdentity& read) {
    const std::string& path = operand.message.path;
    if (operand.missing) throw Fatal::file_not_found(path, no_message_file(typed));
    operand.folder.require();
    LineReader in = operand.reader(run.tuning);
    if (Status st; !in.identity(read, st))
        fail(kExitFile, format(_("%s: cannot read its status: %s"), {path, status_text(st)}));
    // the file as the reader has it, should a link or the file have changed since a look
    refuse_streams_into(run.console, StreamFiles(run.platform), read, typed);
    return in;
}

// One message file, as if telka had been run on it alone: its names, its profile, the message
// file opened, the work file begun, the scan into it, and the work file put in its place.
// `decks` (--spread) are the run's, or null; `resolved` the operand's names as resolved before,
// or null; `memo` what the run has read of its folder's TELKA.CFG, or null. True when --check
// warned.
bool run_file(const RunContext& run, const std::string& file, const Options& options, std::uint16_t seed,
              RunDecks* decks, std::unique_ptr<Operand> resolved, ConfigMemo* memo) {
    Console& console = run.console;
    Platform& platform = run.platform;
    Random rng;
    rnd_seed(rng, seed);
    const RunNames names = run_derive_names(file);
    if (names.file_name == names.profile_name + ".TMP")
        fail(kExitFile, format(_("%s: the message file has the name of its own work file; rename it"), {file}));

    // every name of the run is taken in the folder as it is now, whatever is renamed meanwhile
    const std::unique_ptr<Operand> operand = resolved ? std::move(resolved) : std::make_unique<Operand>(platform, file, options.check ? Find::only : Find::and_open);
    ConfigFile config_file(platform, operand->here);
    const FolderName work_name = operand->folder.name(work_path_of(names));
    RunWarnings warnings(console);
    ConfigRead config;
    load_profile(run, options, config_file, file, *operand, rng, config, warnings, memo);
    if (options.check) return check_profile(run, options, config_file, *operand, config, warnings);

    const SignatureTables& tables = config.tables;
    const FolderName& message = operand->message;
    FileIdentity read;
    LineReader in = open_message(run, *operand, file, read);
    const bool short_file = in.length_units() == 0;
    if (operand->other && (options.dry_run || !short_file)) say_other_file(console, file, message.path, options.dry_run);
    if (short_file) {
        leave_short_file(run, options, tables, in, message);
        return false;
    }

    ReplacementLines lines(console, message.path);
    FileScan scan(tables, config, console, warnings, message.path, options.assume_shift_jis);
    if (other_reading(config_file, profile_to_search(platform, file, names, console), config, rng, scan.other))
        scan.probe = &scan.other.probe;
    if (options.verbose) scan.sink = [&lines](const Replacement& r) { lines.add(r); };
    scan.near = [&lines, &tables](const NearMiss& miss) { lines.add_near_miss(miss, tables.marker_line); };
    for (const LostBoard& b : config.lost_boards) scan.lost_boards.push_back(b.name);
    // --spread=keep: the decks go on from the folder's decks file, locked before the message
    // file is touched, and written once it is in place
    std::optional<DeckKeeping> keeping;
    if (decks && options.keep_decks) {
        keeping.emplace(platform, operand->folder, operand->here, config_file, config, !options.dry_run, warnings);
        decks->set_kept(keeping->kept());
    } else {
        config_file.release();
    }
    const RunDecks no_decks;
    RunDecks::ForFile dealt(decks ? *decks : no_decks);
    RunDecks::ForFile* const deal = decks ? &dealt : nullptr;
    ScanCounts counts;
    bool unchanged = false;
    if (options.dry_run)
        counts = preview_file(run, options, scan, in, message, rng, decks, deal);
    else
        unchanged = rewrite_file(run, scan, in, message, work_name, read, rng, deal, warnings, counts);
    if (decks) std::move(dealt).keep(*decks);
    if (keeping) keeping->keep(*decks, tables);
    report_file(console, options, message.path, tables, config, warnings, lines, counts, unchanged);
    return false;
}

// --list: the profiles of the TELKA.CFG of each operand's folder (an operand may be the folder,
// ending in a separator), or of the current folder; with several, each list after its file's
// name, as ls(1) lists folders.
int run_list(const RunContext& run, const std::vector<std::string>& operands) {
    Console& console = run.console;
    int status = kExitOk;
    const std::vector<std::string> files = operands.empty() ? std::vector<std::string>{""} : operands;
    for (const std::string& file : files) {
        try {
            const RunNames names = run_derive_names(file);
            const RunFolder folder(run.platform, file.empty() ? std::string("TELKA.CFG") : file,  // a name in the folder
                                   RunFolder::Unopened::ends_at_require);
            const Folder here = folder.folder(names.dir_prefix);
            std::string path;
            const std::vector<ProfileName> profiles = config_profiles(run.platform, here, path, &console);
            std::string out;
            if (files.size() > 1) {  // in steps: GCC 12 sees a false overlap in a "+" chain
                if (&file != &files.front()) out += '\n';
                out += shown(path);
                out += ":\n";
            }
            for (const ProfileName& p : profiles) out += console.shown(p.name) + "\n";
            console.write_raw(Stream::out, out);
            if (profiles.empty())
                console.write_raw(Stream::err, program_message(format(_("%s: holds no profile"), {path})));
        } catch (const Fatal& fatal) {
            report_file_fatal(console, fatal, file, files.size() > 1, true);
            status = std::max(status, fatal.status);
        }
    }
    return status;
}

// Standard output or error that is one of the message files (`telka -n HOB.TXT >> HOB.TXT`,
// `telka -n HOB.TXT 2>> HOB.TXT`) is refused before the banner is written there. The file is
// looked at as the run opens it, through any symbolic link. Gives the first operand's
// resolution whole, for its run to go on with: it runs before anything is changed. The others
// are resolved again as they run, since a file before them may have replaced theirs.
std::unique_ptr<Operand> refuse_output_into_input(const RunContext& run, const Options& options) {
    Platform& platform = run.platform;
    const StreamFiles streams(platform);
    std::unique_ptr<Operand> first;
    std::set<std::string> seen;
    if (!streams.any()) return first;
    for (const std::string& file : options.files) {
        if (file.empty() || !seen.insert(file).second) continue;
        auto operand = std::make_unique<Operand>(platform, file);
        FileIdentity opened;
        // one that cannot be opened: the run says why
        if (Status st; operand->h != kNoHandle && platform.identity_of_open(operand->h, opened, st))
            refuse_streams_into(run.console, streams, opened, file);
        if (!first) first = std::move(operand);
    }
    return first;
}

// For each folder prefix of the operands, a memo of its TELKA.CFG, told the profiles its files
// look for (a name that cannot be one is left out: its file fails as it would alone).
std::map<std::string, ConfigMemo> config_memos(const RunContext& run, const std::vector<std::string>& files) {
    std::map<std::string, std::vector<std::string>> profiles;
    for (const std::string& file : files) {
        const RunNames names = run_derive_names(file);
        try {
            profiles[names.dir_prefix].push_back(profile_to_search(run.platform, file, names, run.console));
        } catch (const Fatal&) {
        }
    }
    std::map<std::string, ConfigMemo> memos;
    for (const auto& [prefix, wanted] : profiles) memos.emplace(prefix, ConfigMemo(wanted));
    return memos;
}

}  // namespace

int run_main(int argc, const char* const* argv, const RunContext& run) {
    Console& console = run.console;
    console.attach(run.platform);
    Options options = parse_options(argc, argv, run.posixly_correct);
    console.out_to_err = options.dry_run;
    console.out_is_all = options.version || options.help || options.check || options.list;
    // these runs make nothing but their standard output; /dev/null in place of a closed one
    // would swallow it
    if (run.output_closed && (options.version || options.help || options.check || options.list))
        throw Fatal::file_failure(program_message(_("standard output is closed; there is nowhere to write what was asked for\n")));
    if (options.version) {
        console.write_raw(Stream::out, usage_version_text());
        return kExitOk;
    }
    // a dry run's text is all it makes; /dev/null in place of a closed output would swallow it
    if (options.dry_run && !options.help && !options.check && run.output_closed)
        throw Fatal::file_failure(program_message(_("standard output is closed; a dry run has nowhere to write the rewritten text\n")));
    std::unique_ptr<Operand> first;
    if (!options.help && !options.check && !options.list) first = refuse_output_into_input(run, options);
    // --help begins with its synopsis, as GNU tools give it
    if (!options.quiet && !options.help) {
        console.write(Stream::out, "\n");
        console.write(Stream::out, fixed::kBanner, fixed::kBannerUtf8);
        console.write(Stream::out, "\n");
    }
    // A standard output that cannot be written fails the run before any file is touched.
    if (std::string failure = console.flush_out(); !failure.empty())
        fail(kExitFile, format(_("standard output: write failed: %s"), {failure}));
    if (options.help) {
        usage_show_help(console);
        return kExitOk;
    }
    std::vector<std::string> files;
    for (const std::string& f : options.files)
        if (!f.empty()) files.push_back(f);
    if (options.list) return run_list(run, files);
    if (files.empty()) {
        usage_show(console);
        return kExitOk;
    }
    // Every file starts the sequence afresh, so that its result never depends on the others
    // (but for the decks of --spread, which are meant to go on).
    const std::uint16_t seed = options.seed ? *options.seed : run_clock_seed(run_clock_text(run.platform));
    int status = kExitOk;
    bool warned = false;  // by --check: a status of its own, where nothing failed
    RunDecks decks;  // with --spread, kept from one file to the next
    std::map<std::string, ConfigMemo> memos = config_memos(run, files);
    // Several files rewritten: each one's syncs go on while the next is written (the decks of
    // --spread go from one file to the next only once it is in place).
    std::unique_ptr<CommitQueue> queue;
    if (files.size() > 1 && !options.dry_run && !options.check && !options.spread)
        queue = CommitQueue::start(run.platform, console, run.tuning.files_in_flight);
    RunContext in_flight = run;
    in_flight.commits = queue.get();
    for (const std::string& file : files) {
        // as head(1) shows several files on a terminal
        if (files.size() > 1 && previewing(run, options)) {
            const std::string header = (&file == &files.front() ? "==> " : "\n==> ") + shown(file) + " <==\n";
            Status st;
            run.platform.write(run.platform.standard(StdStream::out), header.data(), header.size(), st);
        }
        if (queue) {
            // its work file as run_file() names it
            const std::string work = work_path_of(run_derive_names(file));
            const std::size_t leaf = run.platform.name_offset(work);
            queue->make_way(work.substr(leaf));
            queue->begin_file(
                [&console, &file, several = files.size() > 1](const Fatal& fatal) {
                    report_file_fatal(console, fatal, file, several, false);
                    return fatal.status;
                },
                [&console, &file] {
                    report_file_out_of_memory(console, file);
                    return kExitFile;
                });
        }
        try {
            const auto memo = memos.find(run_derive_names(file).dir_prefix);
            warned |= run_file(in_flight, file, options, seed, options.spread ? &decks : nullptr,
                               &file == &files.front() ? std::move(first) : nullptr,
                               memo == memos.end() ? nullptr : &memo->second);
        } catch (const Fatal& fatal) {
            report_file_fatal(console, fatal, file, files.size() > 1, options.check);
            status = std::max(status, fatal.status);
        } catch (const std::bad_alloc&) {
            // like any other failure: the work file went as the stack unwound
            report_file_out_of_memory(console, file);
            status = std::max(status, kExitFile);
        }
        if (queue) queue->end_file();
    }
    if (queue) status = std::max(status, queue->finish());
    return status == kExitOk && warned ? kExitWarned : status;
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
        console.write_raw(Stream::err, program_message(_("out of memory\n")));
        status = kExitFile;
    }
    if (std::string failure = console.flush_out(); !failure.empty() && (status == kExitOk || status == kExitWarned)) {
        console.write_raw(Stream::err, program_message(format(_("standard output: write failed: %s\n"), {failure})));
        status = kExitFile;
    }
    // what --check or --help wrote may fail only as it is closed (NFS, SMB, FUSE)
    if (Status st; (status == kExitOk || status == kExitWarned) && console.out_is_all &&
                   !run.platform.flush_close(run.platform.standard(StdStream::out), st)) {
        console.write_raw(Stream::err, program_message(format(_("standard output: close failed: %s\n"), {status_text(st)})));
        status = kExitFile;
    }
    return status;
}

}  // namespace telka
