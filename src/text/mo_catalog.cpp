/*
 * Parses a compiled gettext catalog held in memory and answers message lookups from it. load takes
 * over the bytes, checks them and fills a map whose keys and values are views into that same
 * buffer, so nothing is copied per message. find, find_plural and header read that map, and the
 * pointers the first two return last only until the next load.
 */
#include "text/mo_catalog.h"

#include <cstdint>
#include <cstring>

namespace telka {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

// Assembles the word byte by byte, so neither host byte order nor alignment matters. It checks no
// bounds: the caller must know that at + 4 lies within b.
std::uint32_t word_at(const std::string& b, std::size_t at, bool swap) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return swap ? byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)
                : byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

}  // namespace

bool MoCatalog::load(std::string bytes) {
    // The old views point into bytes_, so they go before it is replaced; a failed load thus leaves
    // an empty catalog.
    entries_.clear();
    bytes_ = std::move(bytes);
    const std::string& b = bytes_;
    if (b.size() < 20) return false;
    bool swap = false;
    if (word_at(b, 0, false) != kMagic) {
        if (word_at(b, 0, true) != kMagic) return false;
        swap = true;
    }
    // Held in 64 bits so that the sums and count * 8 below cannot wrap for 32-bit values from the
    // file.
    const std::uint64_t count = word_at(b, 8, swap);
    const std::uint64_t originals = word_at(b, 12, swap), translations = word_at(b, 16, swap);
    if (originals + count * 8 > b.size() || translations + count * 8 > b.size()) return false;
    // A string is its length and offset; the NUL after it is part of the format.
    auto string_at = [&](std::uint64_t table, std::uint64_t i, std::string_view& out) {
        const std::uint64_t len = word_at(b, table + i * 8, swap), off = word_at(b, table + i * 8 + 4, swap);
        // With >= the terminator itself must lie inside the buffer; find relies on it to return
        // plain C strings.
        if (off + len >= b.size() || b[off + len] != '\0') return false;
        out = std::string_view(b).substr(off, len);
        return true;
    };
    std::unordered_map<std::string_view, std::string_view> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view original, translation;
        if (!string_at(originals, i, original) || !string_at(translations, i, translation)) return false;
        // An untranslated message is left out, so find gives null for it.
        if (translation.empty()) continue;
        // A plural entry's original is singular NUL plural; only the singular becomes the key.
        entries.emplace(original.substr(0, original.find('\0')), translation);
    }
    entries_ = std::move(entries);
    // header reads entries_, so this must follow the assignment.
    const std::string forms = header("Plural-Forms");
    if (forms.find("nplurals=1") != std::string::npos) plural_forms_ = 1;
    return true;
}

const char* MoCatalog::find(std::string_view msgid) const {
    if (msgid.empty()) return nullptr;  // the empty msgid is the header
    auto it = entries_.find(msgid);
    return it == entries_.end() ? nullptr : it->second.data();
}

const char* MoCatalog::find_plural(std::string_view singular, unsigned long n) const {
    const char* all = find(singular);
    if (!all) return nullptr;
    std::string_view forms = entries_.find(singular)->second;
    std::size_t form = plural_forms_ == 1 || n == 1 ? 0 : 1;
    std::size_t at = 0;
    // Forms lie end to end, each closed by a NUL: for "Datei\0Dateien" and n = 5, form is 1, the
    // NUL is at 5 and the result starts at 6.
    for (std::size_t k = 0; k < form; ++k) {
        std::size_t nul = forms.find('\0', at);
        if (nul == std::string_view::npos) return all;  // fewer forms than the rule has: the first
        at = nul + 1;
    }
    return all + at;
}

std::string MoCatalog::header(std::string_view field) const {
    auto it = entries_.find(std::string_view());
    if (it == entries_.end()) return {};
    std::string_view text = it->second;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // The colon check keeps a field from matching a longer name that it begins.
        if (line.size() > field.size() && line.substr(0, field.size()) == field && line[field.size()] == ':') {
            line.remove_prefix(field.size() + 1);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            return std::string(line);
        }
        at = end + 1;
    }
    return {};
}

}  // namespace telka
