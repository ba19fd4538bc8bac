// A whole run on any configuration and message file, through the code a real run uses and the
// real file system (the scan's other target runs in memory, many times faster).
// Input: two bytes of seed (which also choose the read buffer's size and the reads' length), two bytes of configuration length (little-endian), the bytes of
// TELKA.CFG, then the bytes of HOB.TXT.
#include <cstdint>
#include <set>
#include <vector>

#include "config/config_reader.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "support/channels.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/fatal.h"
#include "support/normalise.h"

using namespace telka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    unsigned seed = data[0] | (data[1] << 8);
    std::size_t config_size = data[2] | (data[3] << 8);
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (config_size > rest.size()) config_size = rest.size();
    std::string_view config = rest.substr(0, config_size);
    std::string_view message = rest.substr(config_size);

    const std::string& dir = fuzz::scratch();
    const std::string msg_path = dir + "HOB.TXT";
    fuzz::write_bytes(dir + "TELKA.CFG", config);
    fuzz::write_bytes(msg_path, message);

    // the tables, to know which lines a signature may bring
    std::set<std::string> table_lines;
    std::string marker;
    bool config_ok = true;
    try {
        Random rng;
        SignatureTables t = config_load(system_platform(), rng, dir, "HOB");
        marker = t.marker_line;
        for (const auto& sig : t.sign_table) table_lines.insert(sig.begin(), sig.end());
        for (const auto& board : t.board_table)
            for (const auto& entry : board) table_lines.insert(entry.begin(), entry.end());
    } catch (const Fatal&) {
        config_ok = false;
    }

    // Small buffers and short reads, chosen by the seed, so that refills fall everywhere.
    const ChannelTuning tuning{std::size_t{8} << (seed % 8), (seed >> 3) % 8};
    std::string seed_text = std::to_string(seed);
    const char* argv[] = {"telka", "--seed", seed_text.c_str(), msg_path.c_str(), nullptr};
    Console console;  // its texts go nowhere
    int status = run_guarded(4, argv, {system_platform(), console, tuning});

    FUZZ_CHECK(status == kExitOk || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(config_ok || status == kExitInput, "a bad configuration ends the run");
    FUZZ_CHECK(fuzz::nothing_outside(), "nothing is written outside the scratch folder");
    FUZZ_CHECK((fuzz::scratch_entries() == std::set<std::string>{"HOB.TXT", "TELKA.CFG"}), "no work file is left");
    std::string after = fuzz::read_bytes(msg_path);
    if (status != kExitOk || fuzz::logical_length(message) < 256) {
        FUZZ_CHECK(after == message, "the message file is unchanged");
        return 0;
    }

    fuzz::check_rewrite(message, after, marker, table_lines);
    return 0;
}
