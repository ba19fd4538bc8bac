// A checksum of the bytes a file gave, to tell whether it still holds them (on a file system
// whose time stamps are whole seconds) and whether a rewrite gave back the very bytes it read:
// not proof against a forger, only against an edit. Eight lanes of 8-byte words, so that it
// keeps up with the reads and writes of a large file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telka {

struct Digest {
    std::uint64_t bytes = 0;

    // The same bytes in the same order give the same digest, however they were split.
    void add(const char* p, std::size_t n) {
        std::size_t have = static_cast<std::size_t>(bytes % kBlock);
        bytes += n;
        if (have) {
            const std::size_t take = n < kBlock - have ? n : kBlock - have;
            std::memcpy(tail_ + have, p, take);
            p += take;
            n -= take;
            if (have + take < kBlock) return;
            block(tail_);
        }
        for (; n >= kBlock; p += kBlock, n -= kBlock) block(p);
        if (n) std::memcpy(tail_, p, n);
    }

    bool operator==(const Digest& other) const {
        if (bytes != other.bytes) return false;
        for (int i = 0; i < kLanes; ++i)
            if (lane_[i] != other.lane_[i]) return false;
        return std::memcmp(tail_, other.tail_, static_cast<std::size_t>(bytes % kBlock)) == 0;
    }

    // The whole digest in one word, for a file that stores it (the decks file).
    std::uint64_t sum() const {
        std::uint64_t h = bytes;
        auto mix = [&h](std::uint64_t w) {
            const std::uint64_t v = (h ^ w) * 0x9E3779B97F4A7C15ull;
            h = (v << 31) | (v >> 33);
        };
        for (int i = 0; i < kLanes; ++i) mix(lane_[i]);
        const std::size_t rest = static_cast<std::size_t>(bytes % kBlock);
        for (std::size_t at = 0; at < rest; at += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, tail_ + at, rest - at < 8 ? rest - at : 8);
            mix(w);
        }
        return h;
    }

private:
    static constexpr int kLanes = 8;
    static constexpr std::size_t kBlock = 8 * kLanes;

    // Each step is a bijection of a lane for a given word: two texts that differ in one word
    // never meet again.
    void block(const char* p) {
        for (int i = 0; i < kLanes; ++i) {
            std::uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            const std::uint64_t v = (lane_[i] ^ w) * 0x9E3779B97F4A7C15ull;
            lane_[i] = (v << 31) | (v >> 33);
        }
    }

    std::uint64_t lane_[kLanes] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                   0x082EFA98EC4E6C89ull, 0x452821E638D01377ull, 0xBE5466CF34E90C6Cull,
                                   0xC0AC29B7C97C50DDull, 0x3F84D5B5B5470917ull};
    char tail_[kBlock] = {};
};

}  // namespace telka
