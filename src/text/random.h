// The run's pseudo-random sequence and the text of a time of day.
#pragma once

#include <cstdint>
#include <string>

namespace telka {

// One generator, passed to whatever draws. It starts at 1, as in every fresh process.
struct Random {
    std::uint32_t state = 1;

    unsigned draw() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFFu;
    }
};

// One step of the generator, as a value 0 <= u < 1 (a multiple of 1/32768). Inline: the scan
// draws for every line.
inline double rnd_uniform(Random& rng) { return rng.draw() / 32768.0; }

// n steps of the generator at once, as n calls of rnd_uniform() whose values are not used: a
// few multiplications, by the steps of 2, 4, 8... that the count is made of.
namespace random_detail {
struct Steps {
    std::uint32_t mul[64];
    std::uint32_t add[64];
};
// n steps as one: state * mul[n] + add[n], for the few steps between the draws of a scan.
constexpr Steps steps() {
    Steps s{};
    s.mul[0] = 1;
    for (int n = 1; n < 64; ++n) {
        s.mul[n] = s.mul[n - 1] * 1103515245u;
        s.add[n] = s.add[n - 1] * 1103515245u + 12345u;
    }
    return s;
}
inline constexpr Steps kSteps = steps();
}  // namespace random_detail

inline void rnd_skip(Random& rng, std::uint64_t n) {
    if (n < 64) {
        rng.state = rng.state * random_detail::kSteps.mul[n] + random_detail::kSteps.add[n];
        return;
    }
    std::uint32_t mul = 1103515245u, add = 12345u;  // one step, then 2, 4, 8...
    for (; n; n >>= 1) {
        if (n & 1) rng.state = rng.state * mul + add;
        add = add * mul + add;
        mul = mul * mul;
    }
}

// floor(u * n) + 1 from one step: 1..n for n >= 1, 1 for n = 0. Inline: each marker draws one.
inline std::int16_t rnd_pick(Random& rng, std::int16_t n) {
    // floor(r / 32768 * n) exactly, negative n included: the shift of a signed value rounds
    // towards minus infinity.
    std::int32_t product = static_cast<std::int32_t>(rng.draw()) * n;
    return static_cast<std::int16_t>((product >> 15) + 1);
}

// The state becomes n; rnd_seed(rng, 1) restarts the sequence of a fresh process.
inline void rnd_seed(Random& rng, std::uint16_t n) { rng.state = n; }

// "HH:MM:SS".
std::string clock_time_text(int hour, int minute, int second);

}  // namespace telka
