// What k signatures dealt as decks may give, checked on the entries in the order they came.
#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace telka::testing {

// Empty when `dealt` is rounds of k: every round (the last may be short) holds no entry twice,
// so each of 1..k comes floor(m/k) or ceil(m/k) times, and with two or more no entry follows
// itself, not even where one round ends and the next begins. A table of 0 or 1 gives entry 1.
inline std::string deck_rounds_fault(const std::vector<int>& dealt, int k) {
    const int n = std::max(k, 1);
    const auto m = static_cast<std::ptrdiff_t>(dealt.size());
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        const int e = dealt[static_cast<std::size_t>(i)];
        if (e < 1 || e > n) return "card " + std::to_string(i) + " is not a signature of the table";
        if (n >= 2 && i > 0 && e == dealt[static_cast<std::size_t>(i - 1)])
            return "card " + std::to_string(i) + " repeats the one before";
    }
    for (std::ptrdiff_t round = 0; round < m; round += n) {
        const std::ptrdiff_t end = std::min(m, round + n);
        if (std::set<int>(dealt.begin() + round, dealt.begin() + end).size() != static_cast<std::size_t>(end - round))
            return "the round from card " + std::to_string(round) + " holds an entry twice";
    }
    for (int e = 1; e <= n; ++e) {
        const auto used = std::count(dealt.begin(), dealt.end(), e);
        if (used != m / n && used != (m + n - 1) / n)
            return "entry " + std::to_string(e) + " came " + std::to_string(used) + " times";
    }
    return "";
}

}  // namespace telka::testing
