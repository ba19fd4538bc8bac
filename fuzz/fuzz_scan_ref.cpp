// The fast scan against the plain reference scan on any configuration and message file, read
// and written through buffers and reads of sizes the seed chooses: the same bytes out, the
// same replacements, the same refusals. Input: as decode_scan_input says.
#include <cstdint>

#include "config/config_reader.h"
#include "fuzz_support.h"
#include "rewrite/reference_scan.h"
#include "console/fatal.h"
#include "system/testing/platform_memory.h"

using namespace telka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScanInput input;
    if (!fuzz::decode_scan_input(data, size, input)) return 0;
    SignatureTables tables;
    try {
        MemoryPlatform fs;
        fs.put("TELKA.CFG", input.config);
        Random rng;
        tables = config_load(fs, rng, Folder(), "HOB");
    } catch (const Fatal&) {
        return 0;
    }
    // half the runs take every line longer than the longest text it is compared with in pieces
    const std::size_t longest = (input.seed >> 6) % 2 ? kLongestLine : 1 + (input.seed >> 7) % 16;
    const BufferTuning tuning{std::size_t{4} << (input.seed % 8), (input.seed >> 3) % 8, kSyncBehind, longest};
    Random want_rng, got_rng;
    rnd_seed(want_rng, static_cast<std::uint16_t>(input.seed));
    rnd_seed(got_rng, static_cast<std::uint16_t>(input.seed));
    const reference::Result want = reference::scan(tables, input.message, want_rng);
    const reference::Result got = reference::real_scan(tables, input.message, got_rng, tuning);
    const std::string diff = reference::difference(want, want_rng, got, got_rng);
    FUZZ_CHECK(diff.empty(), diff);
    return 0;
}
