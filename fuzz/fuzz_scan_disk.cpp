// A whole run on any configuration and message file, through the code a real run uses and the
// real file system (the other scan target runs in memory). Input: as decode_scan_input says.
#include <cstdint>
#include <set>

#include "driver/run.h"
#include "fuzz_support.h"
#include "support/fatal.h"
#include "support/platform.h"

using namespace telka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScanInput input;
    if (!fuzz::decode_scan_input(data, size, input)) return 0;
    const std::string& dir = fuzz::scratch();
    const std::string msg_path = dir + "HOB.TXT";
    fuzz::write_bytes(dir + "TELKA.CFG", input.config);
    fuzz::write_bytes(msg_path, input.message);
    const fuzz::ProfileLines profile = fuzz::profile_lines(system_platform(), dir);

    // Small buffers and short reads, chosen by the seed, so that refills fall everywhere.
    const BufferTuning tuning{std::size_t{8} << (input.seed % 8), (input.seed >> 3) % 8};
    std::string seed_text = std::to_string(input.seed);
    const char* argv[] = {"telka", "--seed", seed_text.c_str(), msg_path.c_str(), nullptr};
    Console console;
    console.mute = true;  // its texts go nowhere
    int status = run_guarded(4, argv, {system_platform(), console, tuning});

    FUZZ_CHECK(status == kExitOk || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(profile.loads || status == kExitInput, "a bad configuration ends the run");
    FUZZ_CHECK(fuzz::nothing_outside(), "nothing is written outside the scratch folder");
    FUZZ_CHECK((fuzz::scratch_entries() == std::set<std::string>{"HOB.TXT", "TELKA.CFG"}), "no work file is left");
    const std::string after = fuzz::read_bytes(msg_path);
    if (status != kExitOk || fuzz::logical_length(input.message) < 256) {
        FUZZ_CHECK(after == input.message, "the message file is unchanged");
        return 0;
    }
    fuzz::check_rewrite(input.message, after, profile.marker, profile.lines);
    return 0;
}
