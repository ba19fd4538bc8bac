// A whole run (options, names, TELKA.CFG, the scan and the safe replacement) on the in-memory
// platform under injected faults: up to two calls failing, a change to the files at a chosen
// call, whole-second time stamps and worker threads, all drawn from the input. Each input is
// run twice: plainly, and with its faults; what the faulted run may do is judged by the plain one.
//
// Input: as decode_run_input says (run_choices.h).
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"
#include "run_choices.h"
#include "console/fatal.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "files/preview_writer.h"

using namespace telka;

namespace {

using fuzz::Change;
using fuzz::Choices;

struct Outcome {
    int status = 0;
    std::string message;  // the message file's bytes afterwards
    std::string out;      // standard output
    std::string err;
    bool changed = false;  // the change was made
    std::string changed_to;  // the message file's bytes just after it
};

Outcome run(const Choices& c, bool faulted, bool dry_run) {
    MemoryPlatform fs;
    const std::string dir = c.in_folder ? "sub/" : "";
    const std::string path = dir + "HOB.TXT", work = dir + "HOB.TMP";
    if (c.in_folder) fs.put_folder("sub");
    fs.put(dir + "TELKA.CFG", c.config);
    fs.put(path, c.message);
    if (c.work_file_there) fs.put(work, "a leftover");
    if (c.read_only) fs.file(path).mode = 0444;
    if (c.attributes) fs.file(path).attributes["user.x"] = "y";
    fs.attributes_supported = !c.attributes_lost;
    if (c.others_file) fs.file(path).uid = 0;
    else if (c.root) fs.file(path).gid = 2000;  // another group, which root may give
    fs.is_root = c.root;
    fs.stdout_terminal = c.terminal;
    fs.whole_second_times = c.whole_seconds;
    fs.windows_names = c.windows_names;
    fs.network = c.network;
    fs.time_minute = static_cast<int>(c.seed % 60);
    fs.time_second = static_cast<int>((c.seed >> 6) % 60);
    // worker threads make the order of calls vary: never where a change is made at a call
    fs.threads = faulted && c.threads && c.change == Change::none;

    FaultPlatform p(fs);
    p.keep_log = false;
    Outcome o;
    long count = 0;
    bool read = false, synced = false;
    if (faulted) {
        fuzz::CallHook change;
        if (c.change != Change::none) {
            change = [&](const std::string& op, const std::string& what, long) {
                // after the text is first read, and no later than the work file's sync: any
                // change after that falls in the moment no program can close
                if (op == "read" && what == path) read = true;
                if (++count < c.change_at || !read || synced || o.changed) {
                    synced |= op == "sync" && what == work;
                    return false;
                }
                synced |= op == "sync" && what == work;
                MemoryPlatform::File& f = fs.file(path);
                switch (c.change) {
                    case Change::none: break;
                    case Change::edit:
                        if (f.bytes.empty()) return false;
                        f.bytes[f.bytes.size() / 2] ^= 1;
                        break;
                    case Change::append: f.bytes += '\n'; break;
                    case Change::link: fs.link(path, dir + "OTHER.TXT"); break;
                    case Change::read_only: f.mode &= ~0222u; break;
                    case Change::work_file_replaced:
                        // the run's own work file, never the one left there before it
                        if (c.work_file_there || !fs.has(work)) return false;
                        fs.put(work, "another program's");
                        break;
                    case Change::work_file_removed: {
                        Status ignored;
                        if (c.work_file_there || !fs.remove(work, ignored)) return false;
                        break;
                    }
                }
                // what a change made within the same second of whole-second time stamps keeps;
                // a change to the work file leaves the message file's alone
                const bool work_file = c.change == Change::work_file_replaced || c.change == Change::work_file_removed;
                if (!c.whole_seconds && !work_file) f.mtime = f.ctime = 1000000 + count;
                o.changed = true;
                o.changed_to = f.bytes;
                return false;
            };
        }
        fuzz::arm_faults(p, c, std::move(change));
    }
    // a live run's lock on the leftover work file: the run must leave it alone
    Handle live = kNoHandle;
    if (c.live_run) {
        Status st;
        live = fs.open_to_lock(kCurrentFolder, work, st);
        FUZZ_CHECK(live != kNoHandle && fs.try_lock(live, st), "the work file is locked beforehand");
    }

    // the plain run reads as a real one does: the buffer's size changes nothing it writes
    const BufferTuning tuning = faulted ? BufferTuning{c.buffer_size, 0} : BufferTuning{};
    const std::vector<std::string> args =
        fuzz::run_arguments(c, dry_run, dir + (c.lower_case_name ? "hob.txt" : "HOB.TXT"));
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Console console;
    console.utf8 = c.terminal;
    o.status = run_guarded(static_cast<int>(argv.size()) - 1, argv.data(), {p, console, tuning});
    if (live != kNoHandle) {
        Status st;
        fs.close(live, st);
    }
    o.message = fs.bytes(path);
    o.out = fs.out;
    o.err = fs.err;

    FUZZ_CHECK(o.status == kExitOk || o.status == kExitFile || o.status == kExitInput || (c.check && o.status == kExitWarned),
               "status " + std::to_string(o.status));
    FUZZ_CHECK(fs.open_handles() == 0, "every file is closed");
    FUZZ_CHECK(fs.signals_held() == 0, "no signal is held after the run");
    const bool work_left = fs.has(work) && !c.work_file_there &&
                           !(c.change == Change::work_file_replaced && o.changed);
    FUZZ_CHECK(!work_left || o.err.find("HOB.TMP") != std::string::npos, "a work file left behind is named: " + o.err);
    FUZZ_CHECK(fs.guarded().empty() || work_left, "no guard outlives the run");
    if (c.work_file_there) FUZZ_CHECK(fs.bytes(work) == "a leftover", "a file with the work file's name is left alone");
    if (c.change == Change::work_file_replaced && o.changed)
        FUZZ_CHECK(fs.bytes(work) == "another program's", "another program's file is left alone");
    FUZZ_CHECK(fs.bytes(dir + "TELKA.CFG") == c.config, "the configuration is unchanged");
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Choices c;
    if (!fuzz::decode_run_input(data, size, c)) return 0;
    // what a plain rewrite writes, and the faulted run as it was asked for
    const Outcome plain = run(c, false, false);
    const Outcome faulted = run(c, true, c.dry_run);
    const std::string& before = faulted.changed ? faulted.changed_to : c.message;

    if (c.dry_run || c.check || faulted.status != kExitOk)
        FUZZ_CHECK(faulted.message == before, "a failed, dry or --check run leaves the message file unchanged");
    if (faulted.changed && faulted.status == kExitOk && !c.dry_run && !c.check &&
        fuzz::logical_length(c.message) >= 256) {
        // an edit that the scan read in whole is part of what it wrote; any other is never lost.
        // A rewrite that gives back the bytes it read replaces nothing: a work file put there or
        // taken away meanwhile leaves it as it was, and is not telka's to fail on.
        const bool same_bytes = plain.message == c.message && faulted.message == c.message;
        const bool work_file = c.change == Change::work_file_replaced || c.change == Change::work_file_removed;
        FUZZ_CHECK(c.change == Change::edit || c.change == Change::append || (work_file && same_bytes),
                   "a change made while telka ran ends the run (change " + std::to_string(static_cast<int>(c.change)) +
                       " at call " + std::to_string(c.change_at) + "): " + faulted.err);
        Choices edited = c;
        edited.message = faulted.changed_to;
        FUZZ_CHECK(faulted.message == run(edited, false, false).message, "a change made while telka ran is never overwritten");
    }
    if (faulted.status == kExitOk && !c.check && !faulted.changed) {
        // a dry run is not stopped by what stops a rewrite (a work file there, a read-only file)
        // on a UTF-8 terminal, in UTF-8 with LF line ends (the terminal adds the CR) and its
        // controls quoted
        if (c.dry_run && plain.status == kExitOk) {
            MemoryPlatform converter;
            const std::string shown = c.terminal ? terminal_text(plain.message, converter.encoding(), true) : plain.message;
            FUZZ_CHECK(faulted.out == shown, "a dry run shows exactly what a rewrite writes");
        }
        if (!c.dry_run) {
            FUZZ_CHECK(plain.status == kExitOk, "what fails plainly cannot succeed under faults");
            FUZZ_CHECK(faulted.message == plain.message, "a run that succeeds despite a fault writes what a plain one does");
        }
    }
    if (plain.status == kExitOk && !c.check && fuzz::logical_length(c.message) >= 256) {
        const fuzz::ProfileLines profile = [&] {
            MemoryPlatform fs;
            fs.put("TELKA.CFG", c.config);
            return fuzz::profile_lines(fs, "", {.as_shift_jis = c.assume_sjis});
        }();
        fuzz::check_rewrite(c.message, plain.message, profile.marker, profile.lines);
    }
    return 0;
}
