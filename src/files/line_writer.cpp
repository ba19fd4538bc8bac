#include "files/line_writer.h"

#include <utility>

#include "console/fatal.h"
#include "console/i18n.h"
#include "console/status_text.h"

namespace telka {

namespace {

// A durable file starts its way to the disk while the rest is produced, so that the final sync
// has little left to wait for.
constexpr std::uint64_t kWriteBehind = 4 * 1024 * 1024;

}  // namespace

void LineWriter::flush() {
    std::size_t waiting = pos_;
    pos_ = 0;
    write_all(buf_.get(), waiting);
}

void LineWriter::put(const char* data, std::size_t len) {
    if (failed_ || len == 0) return;
    if (len > cap_ - pos_) {
        if (len >= cap_) {
            flush();
            write_all(data, len);
            return;
        }
        pass_on();
    }
    std::memcpy(buf_.get() + pos_, data, len);
    pos_ += len;
}

void LineWriter::write_text_slow(std::string_view text) {
    put(text.data(), text.size());
    put("\r\n", 2);
}

namespace line_writer_detail {

bool FileSink::write(const char* data, std::size_t len, Status& st) {
    if (!platform->write(h, data, len, st)) return false;
    if (durable) digest.add(data, len);
    written += len;
    if (durable && written - started >= kWriteBehind) {
        platform->write_behind(h, started, written - started);
        started = written;
    }
    if (syncer_ && written - synced >= sync_behind) sync_behind_now();
    return true;
}

void FileSink::start_syncs() {
    if (durable && sync_behind > 0 && platform->syncs_beside_writes()) syncer_ = Worker::start(*platform);
}

// A sync still under way is left to end: the next write tries again.
void FileSink::sync_behind_now() {
    const bool posted = syncer_->try_post([this] {
        Status st;
        if (!platform->sync(h, st) && !sync_failed_) {
            sync_failed_ = true;
            sync_failure_ = std::move(st);
        }
    });
    if (posted) synced = written;
}

bool FileSink::end_syncs(Status& st) {
    if (!syncer_) return true;
    syncer_->wait();
    if (!sync_failed_) return true;
    st = sync_failure_;
    return false;
}

}  // namespace line_writer_detail

FileWriter::FileWriter(Platform& platform, Handle h, std::string name, const FileWriting& writing,
                       const BufferTuning& tuning)
    : LineWriter(std::move(name), tuning.buffer_size), file_(&platform, h, writing.owns),
      sink_(new line_writer_detail::FileSink{&platform, h, writing, tuning.sync_behind}) {}

void FileWriter::write_failed(const Status& st) {
    failed_ = true;
    pos_ = 0;
    fail(kExitFile, format(_("%s: write failed: %s"), {name_, status_text(st)}));
}

// Writes now: after the writes behind, if they have begun.
void FileWriter::write_all(const char* data, std::size_t len) {
    if (failed_ || len == 0) return;
    Status st;
    bool ok = behind_ ? behind_->hand_over(data, len, st) && behind_->wait(st) : sink_->write(data, len, st);
    if (!ok) write_failed(st);
}

// A full buffer. A work file's is written behind while the other buffer fills: a work file
// that fills one buffer is likely to fill many.
void FileWriter::pass_on() {
    if (!behind_ && !behind_tried_ && sink_->durable) {
        behind_tried_ = true;
        behind_ = BackgroundWrites::start(*file_.platform, [sink = sink_.get()](const char* data, std::size_t len,
                                                                                  Status& st) {
            return sink->write(data, len, st);
        });
        if (behind_) {
            spare_ = new_buffer(cap_);
            sink_->start_syncs();  // before the writing thread may call for one
        }
    }
    if (!behind_) return flush();
    std::size_t waiting = pos_;  // never 0: a full buffer is what calls this
    pos_ = 0;
    Status st;
    if (!behind_->hand_over(buf_.get(), waiting, st)) write_failed(st);
    std::swap(buf_, spare_);
    // The writing thread has just read this buffer: its lines are in that core's cache, and
    // each store of the scan's small copies would wait to take one back. Taken back in one
    // sweep of wide stores, they cost a fraction of that (a short-message file's scan, a
    // third of its time).
    std::memset(buf_.get(), 0, cap_);
}

void FileWriter::close() {
    flush();
    behind_.reset();
    Status st;
    if (!sink_->end_syncs(st)) fail(kExitFile, format(_("%s: sync failed: %s"), {name_, status_text(st)}));
    if (!file_.release(&st)) fail(kExitFile, format(_("%s: close failed: %s"), {name_, status_text(st)}));
}

}  // namespace telka
