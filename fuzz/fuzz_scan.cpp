// A whole run on any configuration and message file, through the code a real run uses.
// Input: two bytes of seed (which also choose the read buffer's size and the reads' length), two bytes of configuration length (little-endian), the bytes of
// TELKA.CFG, then the bytes of HOB.TXT.
#include <cstdint>
#include <set>
#include <vector>

#include "config/config_reader.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "support/channels.h"
#include "support/fatal.h"
#include "support/normalise.h"

using namespace telka;

namespace {

// The lines as the scanner reads them: CRs dropped, nothing after a Ctrl-Z, trailing blanks
// removed; there is always at least one.
std::vector<std::string> text_lines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') {
            text_rtrim(line);
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    text_rtrim(line);
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos, "every output line ends with CR LF");
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::size_t logical_length(std::string_view bytes) {
    std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
    std::size_t z = bytes.find('\x1A', from);
    return z == std::string_view::npos ? bytes.size() : z;
}

}  // namespace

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
        SignatureTables t = config_load(dir, "HOB");
        marker = t.marker_line;
        for (const auto& sig : t.sign_table) table_lines.insert(sig.begin(), sig.end());
        for (const auto& board : t.board_table)
            for (const auto& entry : board) table_lines.insert(entry.begin(), entry.end());
    } catch (const Fatal&) {
        chan_close_all();
        config_ok = false;
    }

    // Small buffers and short reads, chosen by the seed, so that refills fall everywhere.
    channel_detail::tuning = {std::size_t{8} << (seed % 8), (seed >> 3) % 8};
    std::string seed_text = std::to_string(seed);
    const char* argv[] = {"telka", "--seed", seed_text.c_str(), msg_path.c_str(), nullptr};
    Console console;
    int status = run_guarded(4, argv, console);
    channel_detail::tuning = {};

    FUZZ_CHECK(status == kExitOk || status == kExitInput, "status " + std::to_string(status));
    FUZZ_CHECK(config_ok || status == kExitInput, "a bad configuration ends the run");
    FUZZ_CHECK(fuzz::nothing_outside(), "nothing is written outside the scratch folder");
    FUZZ_CHECK((fuzz::scratch_entries() == std::set<std::string>{"HOB.TXT", "TELKA.CFG"}), "no work file is left");
    std::string after = fuzz::read_bytes(msg_path);
    if (status != kExitOk || logical_length(message) < 256) {
        FUZZ_CHECK(after == message, "the message file is unchanged");
        return 0;
    }

    // Every input line but the marker lines comes out, in order, trimmed; every output line is
    // an input line or a line of the tables.
    std::vector<std::string> in = text_lines(message);
    std::vector<std::string> out = crlf_lines(after);
    std::set<std::string> in_set(in.begin(), in.end());
    std::size_t j = 0;
    for (const std::string& line : in) {
        if (line == marker) continue;
        while (j < out.size() && out[j] != line) ++j;
        FUZZ_CHECK(j < out.size(), "input line missing or out of order: " + line);
        ++j;
    }
    for (const std::string& line : out)
        FUZZ_CHECK(in_set.count(line) || table_lines.count(line), "output line from nowhere: " + line);
    return 0;
}
