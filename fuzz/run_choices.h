// The input of the whole-run targets (in memory and on disk) and the command line it asks for.
//
// Input: 14 bytes of choices (see Choices), two bytes of TELKA.CFG's length (little-endian),
// the bytes of TELKA.CFG, then the bytes of the message file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/testing/platform_fault.h"

namespace telka::fuzz {

inline constexpr std::size_t kRunHeader = 14;

// The ops a fault may fail: every one of FaultPlatform that can.
inline const char* const kFaultOps[] = {
    "open_folder",      "open_read",   "read",      "read_at",      "identity_of_open", "create_new",
    "open_to_lock",     "try_lock",    "write",     "write_behind", "reserve",          "trim",
    "drop_cached",      "sync",        "close",     "identity_of_name", "remove_open", "rename_over",
    "may_write",        "list_folder", "sync_folder", "set_owner",  "set_group",        "copy_attributes",
    "set_mode",         "start_thread",
};

struct Fault {
    const char* op = nullptr;
    long n = 0;
    bool from = false;
    Status::Code code = Status::other;
};

// What changes under the run at a chosen call, after the message file is first read.
enum class Change { none, edit, append, link, read_only, work_file_replaced, work_file_removed };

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
    // byte 13: --spread, --assume-shift-jis; names of Windows, a network file system; standard
    // output is the message file; the work file's name is held by a live run's lock; the first
    // fault runs out of memory instead; a large file (make_large)
    bool spread, assume_sjis, windows_names, network, output_is_input, live_run, out_of_memory, large;
    std::string config, message;
};

// False when the input is too short to be one.
bool decode_run_input(const std::uint8_t* data, std::size_t size, Choices& c);

// Over 4 MiB of long lines put before a message of under 64 bytes, where chosen, so that the
// work file's room is reserved and its writes go behind; the on-disk target's alone, as the
// in-memory platform takes neither step.
void make_large(Choices& c);

// The command line of a run on `typed`: the options chosen, -n where `dry_run`.
std::vector<std::string> run_arguments(const Choices& c, bool dry_run, const std::string& typed);

// The faults and short reads chosen, on `p`; `then` is told of every call after them (the
// FaultPlatform's hook). A run out of memory throws where the call would allocate.
using CallHook = std::function<bool(const std::string& op, const std::string& what, long n)>;
void arm_faults(FaultPlatform& p, const Choices& c, CallHook then = {});

}  // namespace telka::fuzz
