#include "files/commit_queue.h"

#include <algorithm>
#include <new>
#include <optional>

#include "console/i18n.h"
#include "console/status_text.h"
#include "files/work_file.h"
#include "system/signals.h"

namespace telka {

namespace {

// What the removal of a work file that failed in flight says, for its turn.
class KeptWarnings final : public Warnings {
public:
    void add(Warning warning) noexcept override {
        try {
            texts.push_back(std::move(warning.text));
        } catch (...) {  // out of memory while a failure unwinds: the warning is lost
        }
    }
    std::vector<std::string> texts;
};

bool is_config_name(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper == "TELKA.CFG";
}

}  // namespace

struct CommitQueue::Flight {
    enum State { syncing, renamed, done };
    WorkFile work;
    Digest content;
    std::vector<std::string> warnings;  // told once it is in place, in the order commit() tells them
    KeptWarnings removal;
    std::shared_ptr<Job> sync;         // of the work file
    std::shared_ptr<Job> folder_sync;  // of its folder, begun after its rename
    FolderKey folder_key;
    Handle folder = kNoHandle;  // the queue's own, the run's going with the file's run
    State state = syncing;
    std::optional<Fatal> failure;
    bool out_of_memory = false;
};

std::unique_ptr<CommitQueue> CommitQueue::start(Platform& platform, Console& console, std::size_t depth) {
    depth = std::min(depth, kGuardedFiles - 2);  // the file being written and the decks' are guarded too
    if (depth == 0) return nullptr;
    return std::make_unique<CommitQueue>(platform, console, depth);
}

CommitQueue::CommitQueue(Platform& platform, Console& console, std::size_t depth)
    : platform_(platform), console_(console), depth_(depth) {}

// A thread for each sync that may be under way (a sync waits for the disk, and the file system
// makes one commit of the syncs that meet), started for the first file that can wait.
bool CommitQueue::started() {
    if (!threads_.empty()) return true;
    for (std::size_t k = 0; k < depth_ + 1; ++k) {
        std::unique_ptr<Thread> thread = platform_.start_thread([this] { loop(); });
        if (!thread) break;
        threads_.push_back(std::move(thread));
    }
    return !threads_.empty();
}

CommitQueue::~CommitQueue() {
    {
        const std::lock_guard<std::mutex> held(mutex_);
        stop_ = true;
    }
    posted_.notify_all();
    threads_.clear();  // each ends once no job is left
    // a run cut short by a failure of its own: the work files not renamed yet go
    for (Entry& e : entries_) {
        if (!e.flight) continue;
        e.flight->work.remove();
        Status ignored;
        if (e.flight->folder != kNoHandle) platform_.close(e.flight->folder, ignored);
    }
    console_.keep_in(nullptr);
}

void CommitQueue::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::shared_ptr<Job> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        Status st;
        const bool ok = job->run(st);
        lock.lock();
        job->ok = ok;
        job->st = std::move(st);
        job->done = true;
        done_.notify_all();
    }
}

std::shared_ptr<CommitQueue::Job> CommitQueue::post(std::function<bool(Status&)> run) {
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    {
        const std::lock_guard<std::mutex> held(mutex_);
        jobs_.push_back(job);
    }
    posted_.notify_one();
    return job;
}

void CommitQueue::wait(const std::shared_ptr<Job>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&job] { return job->done; });
}

std::size_t CommitQueue::syncing() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) n += e.flight && e.flight->state == Flight::syncing;
    return n;
}

void CommitQueue::say(const std::string& text) {
    Console::Kept* const was = console_.kept_in();
    console_.keep_in(nullptr);
    console_.write_raw(Stream::err, program_message(text));
    console_.keep_in(was);
}

void CommitQueue::make_way(const std::string& work_name) {
    // of that name in any folder: a folder's name tells nothing of which it is, and one file
    // waiting the more costs less than a look at every folder
    for (Entry& e : entries_) {
        Flight* f = e.flight.get();
        if (!f || f->state != Flight::syncing || f->work.name_.name != work_name) continue;
        while (f->state == Flight::syncing) wait_renames();
    }
    release();
}

void CommitQueue::begin_file(std::function<int(const Fatal&)> failed, std::function<int()> out_of_memory) {
    advance();
    release();
    while (entries_.size() > 4 * depth_) wait_front();  // what is kept stays small
    Entry& e = entries_.emplace_back();
    e.failed = std::move(failed);
    e.out_of_memory = std::move(out_of_memory);
    console_.keep_in(entries_.size() > 1 ? &e.before : nullptr);
}

void CommitQueue::end_file() {
    entries_.back().ended = true;
    console_.keep_in(nullptr);
    advance();
    release();
}

bool CommitQueue::take(WorkFile& work, const Digest& content, std::vector<std::string>& warnings) {
    Platform& p = platform_;
    if (entries_.empty() || entries_.back().ended || entries_.back().flight) return false;
    // on a network file system the close may tell what the sync did not; and a file that is
    // TELKA.CFG is read by the next file
    if (work.network_ || is_config_name(work.message_.name)) return false;
    Status st;
    const Handle folder = p.hold_folder(work.message_.folder, st);
    if (folder == kNoHandle) return false;
    FileIdentity id;
    if (!p.identity_of_open(folder, id, st) || !started()) {
        p.close(folder, st);
        return false;
    }
    if (work.reserved_) p.trim(work.h_);
    auto flight = std::make_unique<Flight>();
    flight->content = content;
    flight->warnings = std::move(warnings);
    flight->folder = folder;
    flight->folder_key = {id.dev, id.ino};
    flight->work = std::move(work);
    WorkFile& w = flight->work;
    w.warnings_ = &flight->removal;
    w.message_.folder = folder;
    w.name_.folder = folder;
    {
        // guarded in the queue's folder from now on, the run's going with the file's run
        SignalsHeld held(p);
        p.remove_on_signal(folder, w.name_.name, w.h_);
    }
    const Handle h = w.h_;
    flight->sync = post([&p, h](Status& s) { return p.sync(h, s); });
    Entry& e = entries_.back();
    e.flight = std::move(flight);
    // what its run says from now on is said once it is in place
    console_.keep_in(&e.after);
    while (syncing() > depth_) wait_renames();
    release();
    return true;
}

// Until the first work file waiting for its sync is renamed (or has failed).
void CommitQueue::wait_renames() {
    for (Entry& e : entries_)
        if (e.flight && e.flight->state == Flight::syncing) {
            wait(e.flight->sync);
            break;
        }
    advance();
}

// The rename of a work file whose sync is done, with the last looks that commit() makes.
void CommitQueue::put_in_place(Flight& flight) {
    Platform& p = platform_;
    WorkFile& w = flight.work;
    try {
        if (!flight.sync->ok)
            fail(kExitFile, format(_("%s: sync failed: %s"), {w.name_.path, status_text(flight.sync->st)}));
        Status st;
        if (!p.flush_close(w.h_, st)) fail(kExitFile, format(_("%s: close failed: %s"), {w.name_.path, status_text(st)}));
        {
            SignalsHeld held(p);
            w.let_go();
            w.still_as_read(flight.content);
            w.install(flight.warnings);
        }
        flight.state = Flight::renamed;
        return;
    } catch (const Fatal& fatal) {
        flight.failure = fatal;
    } catch (const std::bad_alloc&) {
        flight.out_of_memory = true;
    }
    w.remove();
    flight.state = Flight::done;
}

void CommitQueue::advance(bool now) {
    // the renames, in the files' order, of the work files already synced
    for (Entry& e : entries_) {
        Flight* f = e.flight.get();
        if (!f || f->state != Flight::syncing) continue;
        {
            const std::lock_guard<std::mutex> held(mutex_);
            if (!f->sync->done) break;
        }
        put_in_place(*f);
    }
    // a folder's sync, when it ends, covers the renames made before it began
    for (Entry& e : entries_) {
        Flight* f = e.flight.get();
        if (!f || f->state != Flight::renamed || !f->folder_sync) continue;
        {
            const std::lock_guard<std::mutex> held(mutex_);
            if (!f->folder_sync->done) continue;
        }
        if (!f->folder_sync->ok) f->warnings.push_back(WorkFile::folder_not_synced(f->work.message_, f->folder_sync->st));
        f->state = Flight::done;
    }
    for (auto it = folder_syncs_.begin(); it != folder_syncs_.end();) {
        const std::lock_guard<std::mutex> held(mutex_);
        it = it->second->done ? folder_syncs_.erase(it) : std::next(it);
    }
    // one sync a folder for the renames made since its last, begun when none is under way (a
    // sync begun before a rename does not cover it), and only once there are `depth` of them
    // or a file waits for it
    std::map<FolderKey, std::size_t> waiting;
    for (Entry& e : entries_) {
        Flight* f = e.flight.get();
        if (f && f->state == Flight::renamed && !f->folder_sync) ++waiting[f->folder_key];
    }
    std::vector<FolderKey> begun;
    for (Entry& e : entries_) {
        Flight* f = e.flight.get();
        if (!f || f->state != Flight::renamed || f->folder_sync) continue;
        if (!now && waiting[f->folder_key] < depth_) continue;
        std::shared_ptr<Job>& under_way = folder_syncs_[f->folder_key];
        if (!under_way) {
            const Handle folder = f->folder;
            Platform& p = platform_;
            under_way = post([&p, folder](Status& s) { return p.sync_folder(folder, s); });
            begun.push_back(f->folder_key);
        }
        if (std::find(begun.begin(), begun.end(), f->folder_key) != begun.end()) f->folder_sync = under_way;
    }
}

void CommitQueue::release() {
    while (!entries_.empty()) {
        Entry& e = entries_.front();
        Flight* f = e.flight.get();
        if (!e.ended) {
            // the file under way is the first: it need keep nothing back until its commit
            if (!f && console_.kept_in() == &e.before) {
                console_.write_kept(e.before);
                console_.keep_in(nullptr);
            }
            return;
        }
        if (f && f->state != Flight::done) return;
        console_.write_kept(e.before);
        if (f) {
            Status ignored;
            if (f->folder != kNoHandle) platform_.close(f->folder, ignored);
            f->folder = kNoHandle;
            if (f->failure || f->out_of_memory) {
                for (const std::string& text : f->removal.texts) say(text);
                Console::Kept* const was = console_.kept_in();
                console_.keep_in(nullptr);
                status_ = std::max(status_, f->failure ? e.failed(*f->failure) : e.out_of_memory());
                console_.keep_in(was);
            } else {
                for (const std::string& text : f->warnings) say(text);
                console_.write_kept(e.after);
            }
        }
        entries_.pop_front();
    }
}

void CommitQueue::wait_front() {
    advance(true);
    release();
    if (entries_.empty()) return;
    Flight* f = entries_.front().flight.get();
    if (!f || f->state == Flight::done) return;
    std::shared_ptr<Job> job = f->state == Flight::syncing ? f->sync : f->folder_sync;
    if (!job)
        if (auto it = folder_syncs_.find(f->folder_key); it != folder_syncs_.end()) job = it->second;
    // and meanwhile the next work file synced is renamed, for the folder's next sync to cover
    std::shared_ptr<Job> next;
    for (Entry& e : entries_)
        if (e.flight && e.flight->state == Flight::syncing) {
            next = e.flight->sync;
            break;
        }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return (!job || job->done) || (next && next->done); });
    }
    advance(true);
    release();
}

int CommitQueue::finish() {
    console_.keep_in(nullptr);
    while (!entries_.empty()) wait_front();
    return status_;
}

}  // namespace telka
