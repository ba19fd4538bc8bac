#include "support/fatal.h"

namespace telka {

void fail(int status, std::string_view message) {
    std::string text = "telka: ";
    text += message;
    text += '\n';
    throw Fatal(std::move(text), false, Stream::err, status);
}

}  // namespace telka
