#include "text/random.h"

#include <cstdio>

namespace telka {

std::string clock_time_text(int hour, int minute, int second) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

}  // namespace telka
