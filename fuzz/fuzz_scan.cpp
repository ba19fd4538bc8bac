// A whole run on any configuration and message file, through the code a real run uses, on the
// in-memory platform: no disk, so many more runs a second. Input: two bytes of seed (which also
// choose the read buffer's size and the reads' length), two bytes of configuration length
// (little-endian), the bytes of TELKA.CFG, then the bytes of HOB.TXT.
#include <cstdint>
#include <set>

#include "config/config_reader.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "support/fatal.h"
#include "support/platform_memory.h"
#include "support/random.h"

using namespace telka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    unsigned seed = data[0] | (data[1] << 8);
    std::size_t config_size = data[2] | (data[3] << 8);
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (config_size > rest.size()) config_size = rest.size();
    const std::string config(rest.substr(0, config_size));
    const std::string message(rest.substr(config_size));

    MemoryPlatform fs;
    fs.keep_log = false;
    fs.put("TELKA.CFG", config);
    fs.put("HOB.TXT", message);

    // the tables, to know which lines a signature may bring
    std::set<std::string> table_lines;
    std::string marker;
    bool config_ok = true;
    try {
        Random rng;
        SignatureTables t = config_load(fs, rng, "", "HOB");
        marker = t.marker_line;
        for (const auto& sig : t.sign_table) table_lines.insert(sig.begin(), sig.end());
        for (const auto& board : t.board_table)
            for (const auto& entry : board) table_lines.insert(entry.begin(), entry.end());
    } catch (const Fatal&) {
        config_ok = false;
    }

    // Small buffers and short reads, chosen by the seed, so that refills fall everywhere.
    const ChannelTuning tuning{std::size_t{8} << (seed % 8), 0};
    fs.read_size = (seed >> 3) % 8;
    std::string seed_text = std::to_string(seed);
    const char* argv[] = {"telka", "--seed", seed_text.c_str(), "HOB.TXT", nullptr};
    Console console;
    console.platform = &fs;
    int status = run_guarded(4, argv, {fs, console, tuning});

    FUZZ_CHECK(status == kExitOk || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(config_ok || status == kExitInput, "a bad configuration ends the run");
    FUZZ_CHECK((fs.paths() == std::vector<std::string>{"HOB.TXT", "TELKA.CFG"}), "no work file is left");
    FUZZ_CHECK(fs.open_handles() == 0, "every file is closed");
    FUZZ_CHECK(fs.guarded().empty() && fs.signals_held() == 0, "no guard or held signal outlives the run");
    FUZZ_CHECK(fs.bytes("TELKA.CFG") == config, "the configuration is unchanged");
    const std::string after = fs.bytes("HOB.TXT");
    if (status != kExitOk || fuzz::logical_length(message) < 256) {
        FUZZ_CHECK(after == message, "the message file is unchanged");
        return 0;
    }
    fuzz::check_rewrite(message, after, marker, table_lines);
    return 0;
}
