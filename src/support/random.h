// The run's one pseudo-random sequence and the time-of-day text.
#pragma once

#include <cstdint>
#include <string>

namespace telka {

namespace random_detail {
// The run's one generator; it starts at 1 in every process. Inline: the scan draws per line.
inline std::uint32_t generator_state = 1;

inline unsigned draw() {
    generator_state = generator_state * 1103515245u + 12345u;
    return (generator_state >> 16) & 0x7FFFu;
}
}  // namespace random_detail

// One step of the generator, as a value 0 <= u < 1 (a multiple of 1/32768).
inline double rnd_uniform() { return random_detail::draw() / 32768.0; }

// floor(u * n) + 1 from one step: 1..n for n >= 1, 1 for n = 0.
std::int16_t rnd_pick(std::int16_t n);

// The state becomes n; rnd_seed(1) restarts the sequence of a fresh process.
void rnd_seed(std::uint16_t n);

// The whole state, so that a pass can be replayed from the same point.
std::uint32_t rnd_state();
void rnd_set_state(std::uint32_t state);

// "HH:MM:SS" of the local time.
std::string clock_time_text();
std::string clock_time_text(int hour, int minute, int second);

}  // namespace telka
