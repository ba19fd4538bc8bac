// A writer that keeps nothing: the first pass of a dry run, which only has to meet any failure
// of the scan before a byte goes to standard output.
#pragma once

#include <string>

#include "files/line_writer.h"

namespace telka {

class DiscardingWriter final : public LineWriter {
public:
    DiscardingWriter() : LineWriter("nothing", kBuffer) {}

private:
    static constexpr std::size_t kBuffer = 64 * 1024;
    void pass_on() override { pos_ = 0; }
    void write_all(const char*, std::size_t) override {}
};

}  // namespace telka
