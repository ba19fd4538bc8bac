#include "rewrite/split_words.h"

namespace telka {

std::string_view msg_split_word(std::string_view line, int field) {
    // one pass over a short line, without a search call for each field
    int k = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';') continue;
        if (k == field) return line.substr(start, i - start);
        ++k;
        start = i + 1;
    }
    return k == field ? line.substr(start) : std::string_view();
}

}  // namespace telka
