#include "support/fatal.h"

#include <cstring>

namespace telka {

void fail(int status, std::string_view message) {
    std::string text = "telka: ";
    text += message;
    text += '\n';
    throw Fatal(std::move(text), false, Stream::err, status);
}

void fail_errno(int status, std::string_view message, int err) {
    std::string text(message);
    text += ": ";
    text += std::strerror(err);
    fail(status, text);
}

}  // namespace telka
