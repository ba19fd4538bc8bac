// A message catalogue in GNU gettext's binary .mo format, for a platform whose C library has no
// gettext (Windows). Plural forms: one form (Japanese) or two, singular for 1 (English).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace telka {

class MoCatalog {
public:
    // False, keeping no entries, when the bytes are not a well-formed .mo file.
    bool load(std::string bytes);
    bool empty() const { return entries_.empty(); }
    // The translation, or null when there is none (or it is empty, as msgfmt writes a fuzzy one).
    const char* find(std::string_view msgid) const;
    const char* find_plural(std::string_view singular, unsigned long n) const;
    // The header entry's value of a field, such as "Content-Type".
    std::string header(std::string_view field) const;

private:
    std::string bytes_;
    // msgid (its singular, for a plural entry) -> its translations, each ended by a NUL
    std::unordered_map<std::string_view, std::string_view> entries_;
    unsigned plural_forms_ = 2;
};

}  // namespace telka
