#include "text/random.h"

#include <cstdio>

namespace telka {

std::int16_t rnd_pick(Random& rng, std::int16_t n) {
    // floor(r / 32768 * n) exactly, negative n included: the shift of a signed value rounds
    // towards minus infinity.
    std::int32_t product = static_cast<std::int32_t>(rng.draw()) * n;
    return static_cast<std::int16_t>((product >> 15) + 1);
}

std::string clock_time_text(int hour, int minute, int second) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

}  // namespace telka
