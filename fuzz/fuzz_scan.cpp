// A whole run on any configuration and message file, through the code a real run uses, on the
// in-memory platform: no disk, so more runs a second. Input: as decode_scan_input says.
#include <cstdint>

#include "driver/run.h"
#include "fuzz_support.h"
#include "console/fatal.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"

using namespace telka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScanInput input;
    if (!fuzz::decode_scan_input(data, size, input)) return 0;
    MemoryPlatform fs;
    FaultPlatform faults(fs);  // only its short reads
    faults.keep_log = false;
    fs.put("TELKA.CFG", input.config);
    fs.put("HOB.TXT", input.message);
    const fuzz::ProfileLines profile = fuzz::profile_lines(fs, "");

    // Small buffers and short reads, chosen by the seed, so that refills fall everywhere.
    const BufferTuning tuning{std::size_t{8} << (input.seed % 8), 0};
    faults.read_size = (input.seed >> 3) % 8;
    std::string seed_text = std::to_string(input.seed);
    const char* argv[] = {"telka", "--seed", seed_text.c_str(), "HOB.TXT", nullptr};
    Console console;
    int status = run_guarded(4, argv, {faults, console, tuning});

    FUZZ_CHECK(status == kExitOk || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(profile.loads || status == kExitInput, "a bad configuration ends the run");
    FUZZ_CHECK((fs.paths() == std::vector<std::string>{"HOB.TXT", "TELKA.CFG"}), "no work file is left");
    FUZZ_CHECK(fs.open_handles() == 0, "every file is closed");
    FUZZ_CHECK(fs.guarded().empty() && fs.signals_held() == 0, "no guard or held signal outlives the run");
    FUZZ_CHECK(fs.bytes("TELKA.CFG") == input.config, "the configuration is unchanged");
    const std::string after = fs.bytes("HOB.TXT");
    if (status != kExitOk || fuzz::logical_length(input.message) < 256) {
        FUZZ_CHECK(after == input.message, "the message file is unchanged");
        return 0;
    }
    fuzz::check_rewrite(input.message, after, profile.marker, profile.lines);
    return 0;
}
