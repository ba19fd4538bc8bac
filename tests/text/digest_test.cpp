#include "text/digest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace telka {
namespace {

Digest of(const std::string& text, std::size_t piece) {
    Digest d;
    for (std::size_t at = 0; at < text.size(); at += piece) d.add(text.data() + at, std::min(piece, text.size() - at));
    return d;
}

std::string sample(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; text.size() < n; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
    text.resize(n);
    return text;
}

// However the bytes come (a read of a few bytes, a buffer across a block), the digest is the same.
TEST(Digest, TheSameBytesGiveTheSameDigestHoweverSplit) {
    for (std::size_t n : {0, 1, 63, 64, 65, 200, 4099}) {
        const std::string text = sample(n);
        const Digest whole = of(text, n ? n : 1);
        for (std::size_t piece : {1, 3, 31, 63, 64, 65, 1000}) EXPECT_EQ(of(text, piece), whole) << n << " by " << piece;
    }
}

// What a rewrite may do to a text is told: a byte changed anywhere (the last of a block, the
// pending tail), blocks or lines swapped, a byte more or less, a zero byte at the end.
TEST(Digest, EveryEditIsTold) {
    const std::string text = sample(300);
    const Digest d = of(text, 300);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string edited = text;
        edited[i] = static_cast<char>(edited[i] ^ 0x20);
        EXPECT_FALSE(of(edited, 7) == d) << "byte " << i;
    }
    // each made in steps: GCC 12 sees a false overlap in a chain of "+" (-Wrestrict)
    std::string blocks_swapped = text.substr(64, 64);
    blocks_swapped.append(text, 0, 64).append(text, 128);
    std::string first_changed = text;
    first_changed[0] = 'x';
    std::vector<std::string> others = {blocks_swapped, text.substr(0, 299), text, text, first_changed};
    others[2].push_back('\0');
    others[3].append("\r\n");
    std::string lanes = text;  // the first two words of a block swapped
    std::swap_ranges(lanes.begin(), lanes.begin() + 8, lanes.begin() + 8);
    others.push_back(lanes);
    for (const std::string& other : others) EXPECT_FALSE(of(other, 5) == d);
}

}  // namespace
}  // namespace telka
