// A whole run (options, names, TELKA.CFG, the scan and the safe replacement) on the in-memory
// platform under injected faults: up to two calls failing, a change to the files at a chosen
// call, whole-second time stamps and worker threads, all drawn from the input. Each input is
// run twice: plainly, and with its faults; what the faulted run may do is judged by the plain one.
//
// Input: 13 bytes of choices (see Choices), two bytes of TELKA.CFG's length (little-endian),
// the bytes of TELKA.CFG, then the bytes of the message file.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"
#include "support/fatal.h"
#include "support/platform_fault.h"
#include "support/platform_memory.h"
#include "support/preview_writer.h"

using namespace telka;

namespace {

constexpr std::size_t kHeader = 13;

// The ops a fault may fail: every one of FaultPlatform that can.
const char* const kOps[] = {
    "open_folder",      "open_read",   "read",      "read_at",      "identity_of_open", "create_new",
    "open_to_lock",     "try_lock",    "write",     "write_behind", "reserve",          "trim",
    "drop_cached",      "sync",        "close",     "identity_of_name", "remove_open", "rename_over",
    "may_write",        "list_folder", "sync_folder", "set_owner",  "set_group",        "copy_attributes",
    "set_mode",         "start_thread",
};
// A fault says the call failed; "not found" of a file that is there would be a lie that no
// program could see through, so it is not among them.
const Status::Code kCodes[] = {Status::other, Status::busy, Status::not_permitted, Status::fixed, Status::exists};

struct Fault {
    const char* op = nullptr;
    long n = 0;
    bool from = false;
    Status::Code code = Status::other;
};

// What changes under the run at a chosen call, after the message file is first read.
enum class Change { none, edit, append, link, read_only, work_file_replaced };

struct Choices {
    // byte 0
    bool dry_run, verbose, quiet, check, whole_seconds, threads, lower_case_name, in_folder;
    // byte 1
    bool clock_seed, work_file_there, read_only, attributes, attributes_lost, others_file, root;
    // bytes 2-3: the seed; 4: the reads' size and the buffer's
    unsigned seed;
    std::size_t read_size, buffer_size;
    Fault faults[2];  // bytes 5-7, 8-10: op, n, code and whether from the Nth on
    Change change;    // byte 11, at the call of byte 12
    bool terminal;    // byte 11 from 0xC0: standard output is a UTF-8 terminal
    long change_at;
    std::string config, message;
};

bool decode(const std::uint8_t* d, std::size_t size, Choices& c) {
    if (size < kHeader + 2) return false;
    auto bit = [&](int byte, int b) { return ((d[byte] >> b) & 1) != 0; };
    c.dry_run = bit(0, 0);
    c.verbose = bit(0, 1);
    c.quiet = bit(0, 2);
    c.check = bit(0, 3) && bit(0, 0) == bit(0, 1);  // --check, less often
    c.whole_seconds = bit(0, 4);
    c.threads = bit(0, 5);
    c.lower_case_name = bit(0, 6);
    c.in_folder = bit(0, 7);
    c.clock_seed = bit(1, 0);
    c.work_file_there = bit(1, 1) && bit(1, 2);
    c.read_only = bit(1, 3) && bit(1, 4);
    c.attributes = bit(1, 5);
    c.attributes_lost = bit(1, 5) && bit(1, 6);
    c.others_file = bit(1, 7) && bit(1, 3);
    c.root = bit(1, 7) && bit(1, 4);
    c.seed = d[2] | (d[3] << 8);
    static constexpr std::size_t kReadSizes[] = {0, 0, 0, 0, 1, 3, 7, 100};
    c.read_size = kReadSizes[d[4] & 7];
    c.buffer_size = std::size_t{64} << ((d[4] >> 3) % 10);  // the scan targets try the smallest
    // a thread's hand-over for a few bytes costs much
    c.threads = c.threads && c.buffer_size >= 4096 && c.read_size == 0;
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t* f = d + 5 + 3 * i;
        Fault& fault = c.faults[i];
        if (f[0] == 0 || f[0] > std::size(kOps)) continue;
        fault.op = kOps[f[0] - 1];
        fault.n = 1 + f[1] % 64;
        fault.from = f[2] & 0x80;
        fault.code = kCodes[(f[2] & 0x7F) % std::size(kCodes)];
    }
    c.change = static_cast<Change>(d[11] % 12 < 6 ? d[11] % 12 : 0);
    c.change_at = d[12];
    c.terminal = d[11] >= 0xC0;
    std::size_t config_size = d[kHeader] | (d[kHeader + 1] << 8);
    std::string_view rest(reinterpret_cast<const char*>(d) + kHeader + 2, size - kHeader - 2);
    if (config_size > rest.size()) config_size = rest.size();
    c.config = rest.substr(0, config_size);
    c.message = rest.substr(config_size);
    return true;
}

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
    fs.is_root = c.root;
    fs.stdout_terminal = c.terminal;
    fs.whole_second_times = c.whole_seconds;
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
        for (const Fault& f : c.faults) {
            if (!f.op) continue;
            if (f.from) p.fail_from(f.op, f.n, "", f.code);
            else p.fail_at(f.op, f.n, f.code);
        }
        p.read_size = c.read_size;
        if (c.change != Change::none) {
            p.on_call = [&](const std::string& op, const std::string& what, long) {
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
                        if (!fs.has(work)) return false;
                        fs.put(work, "another program's");
                        break;
                }
                // what a change made within the same second of whole-second time stamps keeps
                if (!c.whole_seconds) f.mtime = f.ctime = 1000000 + count;
                o.changed = true;
                o.changed_to = f.bytes;
                return false;
            };
        }
    }

    // the plain run reads as a real one does: the buffer's size changes nothing it writes
    const BufferTuning tuning = faulted ? BufferTuning{c.buffer_size, 0} : BufferTuning{};
    std::string seed_text = std::to_string(c.seed);
    const std::string typed = dir + (c.lower_case_name ? "hob.txt" : "HOB.TXT");
    std::vector<const char*> argv = {"telka"};
    if (dry_run) argv.push_back("-n");
    if (c.verbose) argv.push_back("-v");
    if (c.quiet) argv.push_back("-q");
    if (c.check) argv.push_back("--check");
    if (!c.clock_seed) {
        argv.push_back("--seed");
        argv.push_back(seed_text.c_str());
    }
    argv.push_back(typed.c_str());
    argv.push_back(nullptr);
    Console console;
    console.utf8 = c.terminal;
    o.status = run_guarded(static_cast<int>(argv.size()) - 1, argv.data(), {p, console, tuning});
    o.message = fs.bytes(path);
    o.out = fs.out;
    o.err = fs.err;

    FUZZ_CHECK(o.status == kExitOk || o.status == kExitFile || o.status == kExitInput, "status " + std::to_string(o.status));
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
    if (!decode(data, size, c)) return 0;
    // what a plain rewrite writes, and the faulted run as it was asked for
    const Outcome plain = run(c, false, false);
    const Outcome faulted = run(c, true, c.dry_run);
    const std::string& before = faulted.changed ? faulted.changed_to : c.message;

    if (c.dry_run || c.check || faulted.status != kExitOk)
        FUZZ_CHECK(faulted.message == before, "a failed, dry or --check run leaves the message file unchanged");
    if (faulted.changed && faulted.status == kExitOk && !c.dry_run && !c.check &&
        fuzz::logical_length(c.message) >= 256) {
        // an edit that the scan read in whole is part of what it wrote; any other is never lost
        FUZZ_CHECK(c.change == Change::edit || c.change == Change::append, "a change made while telka ran ends the run");
        Choices edited = c;
        edited.message = faulted.changed_to;
        FUZZ_CHECK(faulted.message == run(edited, false, false).message, "a change made while telka ran is never overwritten");
    }
    if (faulted.status == kExitOk && !c.check && !faulted.changed) {
        // a dry run is not stopped by what stops a rewrite (a work file there, a read-only file)
        // on a UTF-8 terminal, in UTF-8 with LF line ends (the terminal adds the CR)
        if (c.dry_run && plain.status == kExitOk) {
            const std::string shown =
                c.terminal ? MemoryPlatform().encoding().sjis_to_utf8(lf_line_ends(plain.message), true) : plain.message;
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
            return fuzz::profile_lines(fs, "");
        }();
        fuzz::check_rewrite(c.message, plain.message, profile.marker, profile.lines);
    }
    return 0;
}
