// A whole run on the real file system, in TMPDIR, under the faults of the in-memory target
// (input: as decode_run_input says): the system's own calls and their failures, worker threads
// and writes behind, a work file held by a live run's lock, a file of another owner, standard
// output into the message file. What the run may do is judged by a plain run of the same
// command line on the in-memory platform, so that the two platforms are held to one result too.
// The in-memory target alone tries whole-second time stamps, changes made while telka runs,
// Windows names and network file systems, which a tmpfs cannot show.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"
#include "run_choices.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "system/signals.h"

using namespace telka;

namespace {

constexpr std::uint32_t kOtherUser = 12345;

// What the run writes to standard error, kept here rather than on the fuzzer's log; the clock
// it read, for the plain run to read too; and worker threads only where chosen.
class Captured final : public PlatformWrapper {
public:
    using PlatformWrapper::PlatformWrapper;
    std::string err;
    int hour = 7, minute = 5, second = 9;
    bool threads = false;

    std::unique_ptr<Thread> start_thread(std::function<void()> job) override {
        return threads ? PlatformWrapper::start_thread(std::move(job)) : nullptr;
    }

    bool write(Handle h, const char* data, std::size_t n, Status& st) override {
        if (h != base().standard(StdStream::err)) return PlatformWrapper::write(h, data, n, st);
        err.append(data, n);
        return true;
    }
    void local_time(int& h, int& m, int& s) override {
        PlatformWrapper::local_time(hour, minute, second);
        h = hour, m = minute, s = second;
    }
};

struct Outcome {
    int status = 0;
    std::string message;  // the message file's bytes afterwards
    std::string out;      // standard output
};

int run_on(Platform& platform, const std::vector<std::string>& args, bool utf8, BufferTuning tuning = {}) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Console console;
    console.utf8 = utf8;
    return run_guarded(static_cast<int>(args.size()), argv.data(), {platform, console, tuning});
}

// The same command line on the files as they were, in memory, without a fault.
Outcome plain_run(const fuzz::Choices& c, const std::vector<std::string>& args, const Captured& clock) {
    MemoryPlatform fs;
    const std::string dir = c.in_folder ? "sub/" : "";
    if (c.in_folder) fs.put_folder("sub");
    fs.put(dir + "TELKA.CFG", c.config);
    fs.put(dir + "HOB.TXT", c.message);
    fs.time_hour = clock.hour, fs.time_minute = clock.minute, fs.time_second = clock.second;
    Outcome o;
    o.status = run_on(fs, args, c.terminal);
    o.message = fs.bytes(dir + "HOB.TXT");
    o.out = fs.out;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // the program's start-up, as main makes it: the catalogue of the environment's language,
    // and signal handlers, after the fuzzer's own (its timer's among them), which they leave
    static const bool started = [] {
        open_missing_standard_streams();
        install_signal_handlers();
        i18n_start(false, system_platform().encoding());
        return true;
    }();
    (void)started;
    fuzz::Choices c;
    if (!fuzz::decode_run_input(data, size, c)) return 0;
    fuzz::make_large(c);
    const std::string& top = fuzz::scratch();
    fuzz::clear_scratch();
    const std::string dir = c.in_folder ? "sub/" : "";
    const std::string path = top + dir + "HOB.TXT", work = top + dir + "HOB.TMP";
    if (c.in_folder) std::filesystem::create_directory(top + "sub");
    fuzz::write_bytes(top + dir + "TELKA.CFG", c.config);
    fuzz::write_bytes(path, c.message);
    Platform& system = system_platform();
    Handle live = kNoHandle;
    if (c.work_file_there) {
        fuzz::write_bytes(work, "a leftover");
        if (c.live_run) {
            Status st;
            live = system.open_to_lock(kCurrentFolder, work, st);
            FUZZ_CHECK(live != kNoHandle && system.try_lock(live, st), "the work file is locked beforehand: " + st.reason);
        }
    }
    if (c.attributes) fuzz::set_attribute(path, "user.telka", "kept");
    FileIdentity before;
    Status st;
    FUZZ_CHECK(system.identity_of_name(kCurrentFolder, path, before, st), "the message file is there");
    // another's file, or (with the choice of root, which this process is or is not) one of
    // another group; where this process may
    if (c.others_file) fuzz::give_away(path, kOtherUser, kOtherUser);
    else if (c.root) fuzz::give_away(path, before.uid, kOtherUser);
    if (c.read_only) fuzz::make_read_only(path);
    system.identity_of_name(kCurrentFolder, path, before, st);

    Captured captured(system);
    captured.threads = c.threads;  // (the in-memory target's rule)
    FaultPlatform p(captured);
    p.keep_log = c.verbose;  // a record of the calls, which a finding shows
    const fuzz::FindingContext told([&] {
        std::string calls = "the run's calls (with -v), the last of them:";
        for (std::size_t i = p.log.size() > 40 ? p.log.size() - 40 : 0; i < p.log.size(); ++i) calls += "\n  " + p.log[i];
        return calls + "\nits standard error:\n" + captured.err;
    });
    fuzz::arm_faults(p, c);
    const std::string typed = c.lower_case_name ? "hob.txt" : "HOB.TXT";
    // (a --check lists the profile into the file, as the shell was told to)
    const bool into_input = c.output_is_input && !c.check;
    fuzz::stdout_to_file(into_input ? path : "");
    const int status = run_on(p, fuzz::run_arguments(c, c.dry_run, top + dir + typed), c.terminal, {c.buffer_size, 0});
    fuzz::stdout_to_null();
    const std::string out = fuzz::stdout_bytes();
    if (live != kNoHandle) system.close(live, st);
    const std::string& err = captured.err;

    FUZZ_CHECK(status == kExitOk || status == kExitFile || status == kExitInput || (c.check && status == kExitWarned),
               "status " + std::to_string(status));
    FUZZ_CHECK(fuzz::nothing_outside(), "nothing is written outside the scratch folder");
    if (c.in_folder) FUZZ_CHECK(fuzz::scratch_entries() == std::set<std::string>{"sub"}, "nothing is made beside the folder");
    std::set<std::string> there;
    for (const auto& e : std::filesystem::directory_iterator(top + dir)) there.insert(e.path().filename());
    if (!c.work_file_there && there.erase("HOB.TMP"))
        FUZZ_CHECK(err.find("HOB.TMP") != std::string::npos, "a work file left behind is named: " + err);
    std::set<std::string> expected = {"HOB.TXT", "TELKA.CFG"};
    if (c.work_file_there) expected.insert("HOB.TMP");
    FUZZ_CHECK(there == expected, "no file is made but the work file, nor removed");
    if (c.work_file_there) FUZZ_CHECK(fuzz::read_bytes(work) == "a leftover", "a file with the work file's name is left alone");
    FUZZ_CHECK(fuzz::read_bytes(top + dir + "TELKA.CFG") == c.config, "the configuration is unchanged");

    const std::string after = fuzz::read_bytes(path);
    if (into_input) {
        // unless a fault (or running out of memory) kept the run from seeing what its standard output is
        FUZZ_CHECK(status == kExitInput || p.failures > 0 || c.out_of_memory, "standard output into the message file is refused: " + err);
        if (status != kExitOk || c.dry_run) return 0;
    }
    if (c.dry_run || c.check || status != kExitOk)
        FUZZ_CHECK(after == c.message, "a failed, dry or --check run leaves the message file unchanged: " + err);
    // nothing but a fault, a leftover or a read-only file can keep a run on the disk from its end
    if (p.failures == 0 && !c.out_of_memory && !c.work_file_there && !c.read_only && !into_input)
        FUZZ_CHECK(status == kExitOk || status == kExitInput || (c.check && status == kExitWarned),
                   "a run without a fault succeeds, warns or refuses its input: " + err);
    if (status != kExitOk || c.check) return 0;

    // a rewrite of the same command line in memory
    const Outcome plain = plain_run(c, fuzz::run_arguments(c, false, dir + typed), captured);
    if (c.dry_run) {
        // a dry run is not stopped by what stops a rewrite
        FUZZ_CHECK(plain.status != kExitOk || out == plain.message, "a dry run shows exactly what a rewrite writes");
        return 0;
    }
    FUZZ_CHECK(plain.status == kExitOk, "what fails in memory cannot succeed on the disk: " + err);
    FUZZ_CHECK(after == plain.message, "a run that succeeds despite a fault writes what a plain one does");
    FileIdentity now;
    FUZZ_CHECK(system.identity_of_name(kCurrentFolder, path, now, st), "the message file is there afterwards");
    if (p.failures == 0 && now.ino != before.ino)
        FUZZ_CHECK(now.mode == before.mode && now.uid == before.uid && now.gid == before.gid,
                   "the new file keeps the old one's owner, group and permissions");
    // (the long lines of a large file only cost time there)
    if (fuzz::logical_length(c.message) >= 256 && !c.large) {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", c.config);
        const fuzz::ProfileLines profile = fuzz::profile_lines(fs, "", {.as_shift_jis = c.assume_sjis});
        fuzz::check_rewrite(c.message, after, profile.marker, profile.lines);
    }
    return 0;
}
