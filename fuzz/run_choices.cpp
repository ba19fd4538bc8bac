#include "run_choices.h"

#include "files/buffer_tuning.h"

#include <iterator>
#include <new>
#include <thread>
#include <string_view>

namespace telka::fuzz {

namespace {

constexpr std::size_t kLarge = 4 * 1024 * 1024 + 64 * 1024;

// A fault says the call failed; "not found" of a file that is there would be a lie that no
// program could see through, so it is not among them.
const Status::Code kCodes[] = {Status::other, Status::busy, Status::not_permitted, Status::fixed, Status::exists};

// The calls that allocate, where a run may run out of memory: never one that a destructor
// makes (a close, a look at a name), which may not throw.
bool allocates(std::string_view op) {
    return op == "open_folder" || op == "open_read" || op == "create_new" || op == "open_to_lock" ||
           op == "list_folder" || op == "copy_attributes";
}

}  // namespace

bool decode_run_input(const std::uint8_t* d, std::size_t size, Choices& c) {
    if (size < kRunHeader + 2) return false;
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
        if (f[0] == 0 || f[0] > std::size(kFaultOps)) continue;
        fault.op = kFaultOps[f[0] - 1];
        fault.n = 1 + f[1] % 64;
        fault.from = f[2] & 0x80;
        fault.code = kCodes[(f[2] & 0x7F) % std::size(kCodes)];
    }
    c.change = static_cast<Change>(d[11] % 12 < 7 ? d[11] % 12 : 0);
    c.change_at = d[12];
    c.terminal = d[11] >= 0xC0;
    c.spread = bit(13, 0);
    c.assume_sjis = bit(13, 1);
    c.windows_names = bit(13, 2);
    c.network = bit(13, 3);
    c.output_is_input = bit(13, 4);
    c.live_run = bit(13, 5) && c.work_file_there;
    c.out_of_memory = bit(13, 6) && c.faults[0].op && allocates(c.faults[0].op);
    std::size_t config_size = d[kRunHeader] | (d[kRunHeader + 1] << 8);
    std::string_view rest(reinterpret_cast<const char*>(d) + kRunHeader + 2, size - kRunHeader - 2);
    if (config_size > rest.size()) config_size = rest.size();
    c.config = rest.substr(0, config_size);
    c.message = rest.substr(config_size);
    // few of them, all alike but for a short message: each costs what a hundred others do
    c.large = bit(13, 7) && c.message.size() < 64;
    return true;
}

void make_large(Choices& c) {
    if (!c.large) return;
    // read as a real run reads it: small reads of 4 MiB cost seconds
    c.read_size = 0;
    c.buffer_size = kBufferSize;
    // long lines of nothing to replace, before it: cheap to scan, and to check; the first one
    // longer than a writer's buffer, which it then writes at once
    const std::string line = std::string(1022, 'x') + "\r\n";
    std::string large = std::string(70000, 'x') + "\r\n";
    large.reserve(kLarge + c.message.size());
    while (large.size() < kLarge) large += line;
    c.message = large + c.message;
}

std::vector<std::string> run_arguments(const Choices& c, bool dry_run, const std::string& typed) {
    std::vector<std::string> argv = {"telka"};
    if (dry_run) argv.push_back("-n");
    if (c.verbose) argv.push_back("-v");
    if (c.quiet) argv.push_back("-q");
    if (c.check) argv.push_back("--check");
    if (c.spread) argv.push_back("--spread");
    if (c.assume_sjis) argv.push_back("--assume-shift-jis");
    if (!c.clock_seed) {
        argv.push_back("--seed");
        argv.push_back(std::to_string(c.seed));
    }
    argv.push_back(typed);
    return argv;
}

void arm_faults(FaultPlatform& p, const Choices& c, CallHook then) {
    for (const Fault& f : c.faults) {
        if (!f.op || (&f == &c.faults[0] && c.out_of_memory)) continue;
        if (f.from) p.fail_from(f.op, f.n, "", f.code);
        else p.fail_at(f.op, f.n, f.code);
    }
    p.read_size = c.read_size;
    if (!c.out_of_memory && !then) return;
    const Fault oom = c.out_of_memory ? c.faults[0] : Fault{};
    const std::thread::id main = std::this_thread::get_id();
    p.on_call = [oom, main, then = std::move(then)](const std::string& op, const std::string& what, long n) {
        // a worker thread's calls are never among them (allocates() is false of them)
        if (oom.op && op == oom.op && (n == oom.n || (oom.from && n > oom.n)) && std::this_thread::get_id() == main)
            throw std::bad_alloc();
        return then && then(op, what, n);
    };
}

}  // namespace telka::fuzz
