#include "support/random.h"

#include <cstdio>
#include <ctime>

namespace telka {

using random_detail::generator_state;

std::int16_t rnd_pick(std::int16_t n) {
    // floor(r / 32768 * n) exactly, negative n included: the shift of a signed value rounds
    // towards minus infinity.
    std::int32_t product = static_cast<std::int32_t>(random_detail::draw()) * n;
    return static_cast<std::int16_t>((product >> 15) + 1);
}

void rnd_seed(std::uint16_t n) { generator_state = n; }

std::uint32_t rnd_state() { return generator_state; }

void rnd_set_state(std::uint32_t state) { generator_state = state; }

std::string clock_time_text() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return clock_time_text(local.tm_hour, local.tm_min, local.tm_sec);
}

std::string clock_time_text(int hour, int minute, int second) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

}  // namespace telka
