// A checksum of the bytes a file gave, to tell on a file system whose time stamps are whole
// seconds whether it still holds them: not proof against a forger, only against an edit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telka {

struct Digest {
    std::uint64_t bytes = 0;
    std::uint64_t sum = 0x9E3779B97F4A7C15ull;

    // The same bytes in the same order give the same digest, however they were split.
    void add(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            sum ^= static_cast<unsigned char>(p[i]);
            sum *= 0x100000001B3ull;
        }
        bytes += n;
    }
    bool operator==(const Digest&) const = default;
};

}  // namespace telka
