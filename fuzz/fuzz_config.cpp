// The configuration reader on any bytes, on the in-memory platform, and the --check listing of
// what it read, to a Shift-JIS and to a UTF-8 console. Input: a message file name up to the
// first LF, then the bytes of TELKA.CFG.
#include <algorithm>
#include <cstdint>

#include "config/config_listing.h"
#include "config/config_reader.h"
#include "driver/names.h"
#include "fuzz_support.h"
#include "text/encoding.h"
#include "system/testing/platform_memory.h"
#include "text/random.h"
#include "console/fatal.h"
#include "text/sjis.h"

using namespace telka;

namespace {

// Every text the reader stores is a piece of one line of the file.
void check_from_file(const std::string& text, const std::string& haystack, const char* what) {
    FUZZ_CHECK(text.empty() || haystack.find(text) != std::string::npos, what);
    FUZZ_CHECK(text.find('\n') == std::string::npos, what);
}

// Whether `s` is UTF-8 text throughout, as a UTF-8 terminal needs it.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The listing, as --check shows it of a profile read whole or of what a failed one gave.
void check_listing(Platform& platform, const ConfigRead& read, const std::string& profile, bool failed) {
    for (bool utf8 : {false, true}) {
        Console console;
        console.utf8 = utf8;
        console.attach(platform);  // for its converters
        const std::string listing = config_listing(read.tables, read.path, profile, console, read.utf8, failed);
        FUZZ_CHECK(!listing.empty() && listing.back() == '\n', "the listing is whole lines");
        if (utf8) FUZZ_CHECK(valid_utf8(listing), "a UTF-8 console gets UTF-8: " + listing);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lf = input.find('\n');
    std::string_view name = input.substr(0, lf);
    std::string_view config = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

    MemoryPlatform fs;
    fs.put("TELKA.CFG", std::string(config));
    RunNames names = run_derive_names(name);
    std::string plain(config);
    std::erase(plain, '\r');
    std::string upper = plain;
    text_upper(upper);
    // Half-width katakana in runs of odd length between ASCII bytes are neither EUC-JP (two bytes
    // to a character) nor UTF-8 (whose lead bytes among them take one byte after them): a file of
    // them and ASCII is always read as Shift-JIS
    bool odd_half_width = !config.starts_with("\xEF\xBB\xBF");
    for (std::size_t i = 0; i < config.size() && odd_half_width;) {
        const auto b = static_cast<unsigned char>(config[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < config.size() && static_cast<unsigned char>(config[end]) >= 0xA1 &&
               static_cast<unsigned char>(config[end]) <= 0xDF)
            ++end;
        odd_half_width = end > i && (end - i) % 2 == 1 && (end == config.size() || static_cast<unsigned char>(config[end]) < 0x80);
        i = end;
    }

    try {
        Random rng;
        struct : Warnings {
            void add(Warning w) noexcept override {
                if (w.line < 1) fuzz::finding("a warning names its line: " + w.text);
            }
        } warnings;
        ConfigRead read;
        try {
            ConfigFile cfg(fs, Folder());
            config_read(cfg, rng, names.profile_name, read, nullptr, &warnings);
            if (!read.no_profile.empty()) throw missing_profile(read);
        } catch (const Fatal&) {
            if (read.profile_line) check_listing(fs, read, names.profile_name, true);
            throw;
        }
        check_listing(fs, read, names.profile_name, false);
        const SignatureTables& t = read.tables;
        FUZZ_CHECK(!(read.utf8 && odd_half_width), "a file of odd runs of half-width katakana is read as Shift-JIS");
        if (read.utf8) {
            // what is stored is a piece of the file's Shift-JIS form
            plain = plain.substr(0, plain.find('\x1A'));
            if (plain.starts_with("\xEF\xBB\xBF")) plain.erase(0, 3);
            std::string sjis;
            FUZZ_CHECK(fs.encoding().utf8_to_sjis(plain, sjis), "a file read as UTF-8 converts whole");
            plain = sjis;
            upper = plain;
            text_upper(upper);
        }
        FUZZ_CHECK(t.sign_count >= 0 && t.sign_count <= 20, "sign_count");
        FUZZ_CHECK(t.board_count >= 0 && t.board_count <= 20, "board_count");
        FUZZ_CHECK(t.exclude_count >= 0 && t.exclude_count <= 10, "exclude_count");
        check_from_file(t.marker_line, plain, "marker_line");
        for (const auto& sig : t.sign_table)
            for (const auto& line : sig) check_from_file(line, plain, "sign_table");
        for (std::size_t b = 1; b <= 20; ++b) {
            FUZZ_CHECK(t.boards[b].entry_count >= 0 && t.boards[b].entry_count <= 20, "board_entry_count");
            check_from_file(t.boards[b].name, plain, "board_name");
            for (const auto& entry : t.boards[b].entry)
                for (const auto& line : entry) check_from_file(line, plain, "board_table");
        }
        for (const auto& x : t.exclude_list) check_from_file(x, upper, "exclude_list");
    } catch (const Fatal& f) {
        FUZZ_CHECK(f.status == kExitInput, "a configuration in a readable file fails only as bad input");
        FUZZ_CHECK(!odd_half_width || (f.text.find("EUC-JP") == std::string::npos && f.text.find("UTF-8 text") == std::string::npos),
                   "a file of odd runs of half-width katakana is never taken for EUC-JP or UTF-8");
    }
    FUZZ_CHECK(fs.paths() == std::vector<std::string>{"TELKA.CFG"}, "the reader writes no file");
    FUZZ_CHECK(fs.open_handles() == 0, "the reader closes the file");
    return 0;
}
