// Line readers and writers on bytes held by the test: what a scan reads, and what it wrote.
#pragma once

#include <string>

#include "files/line_reader.h"
#include "files/line_writer.h"
#include "system/testing/platform_memory.h"

namespace telka::testing {

// Collects what is written; text() holds it all once flushed or closed.
class StringWriter final : public LineWriter {
public:
    explicit StringWriter(std::size_t buffer_size = kBufferSize) : LineWriter("out", buffer_size) {}
    const std::string& text() const { return text_; }

private:
    void write_all(const char* data, std::size_t len) override { text_.append(data, len); }
    std::string text_;
};

// A reader of the file `path`, from the current folder, as a run opens one.
inline LineReader open_reader(Platform& platform, const std::string& path, const BufferTuning& tuning = {}) {
    return LineReader::open(platform, kCurrentFolder, path, path, tuning);
}

// A reader of `bytes`, put in `fs` under `name`.
inline LineReader reader_of(MemoryPlatform& fs, const std::string& name, std::string bytes,
                            const BufferTuning& tuning = {}) {
    fs.put(name, std::move(bytes));
    return open_reader(fs, name, tuning);
}

}  // namespace telka::testing
