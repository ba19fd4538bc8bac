#include "files/background_writes.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "files/line_writer.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "test_util.h"

namespace telka {
namespace {

// Buffers handed over in turn, each refilled as soon as the call returns, as a writer does.
TEST(BackgroundWrites, WritesEveryBufferOnceAndInOrder) {
    std::string written;
    std::atomic<std::thread::id> writer{};
    auto writes = BackgroundWrites::start(system_platform(), [&](const char* data, std::size_t len, Status&) {
        writer = std::this_thread::get_id();
        written.append(data, len);
        return true;
    });
    if (!writes) GTEST_SKIP() << "this platform writes on the caller's thread";
    std::string bufs[2] = {std::string(64, '\0'), std::string(64, '\0')};
    std::string expected;
    Status st;
    for (int i = 0; i < 5000; ++i) {
        std::string& buf = bufs[i % 2];
        // the buffer handed over two turns ago is free again: fill it with this turn's text
        std::string text = std::to_string(i) + ";";
        buf.replace(0, text.size(), text);
        expected += text;
        ASSERT_TRUE(writes->hand_over(buf.data(), text.size(), st));
    }
    ASSERT_TRUE(writes->wait(st));
    EXPECT_EQ(written, expected);
    EXPECT_NE(writer.load(), std::this_thread::get_id());
}

TEST(BackgroundWrites, AFailureIsToldAtTheNextCallAndEndsTheWrites) {
    int calls = 0;
    auto writes = BackgroundWrites::start(system_platform(), [&](const char*, std::size_t, Status& st) {
        if (++calls < 3) return true;
        st.code = Status::other;
        st.reason = "No space left on device";
        return false;
    });
    if (!writes) GTEST_SKIP() << "this platform writes on the caller's thread";
    Status st;
    const char data[] = "x";
    ASSERT_TRUE(writes->hand_over(data, 1, st));
    ASSERT_TRUE(writes->hand_over(data, 1, st));
    ASSERT_TRUE(writes->hand_over(data, 1, st));  // the third fails, out of sight
    EXPECT_FALSE(writes->hand_over(data, 1, st));
    EXPECT_EQ(st.reason, "No space left on device");
    Status again;
    EXPECT_FALSE(writes->wait(again));
    EXPECT_FALSE(writes->hand_over(data, 1, again));
    EXPECT_EQ(calls, 3);
}

// A job offered while another is under way is refused, not queued: the caller goes on.
TEST(Worker, TakesAJobOnlyWhenIdle) {
    auto worker = Worker::start(system_platform());
    if (!worker) GTEST_SKIP() << "this platform gives no thread";
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(worker->try_post([&] {
        started.set_value();
        released.wait();
    }));
    started.get_future().wait();
    bool second_ran = false;
    EXPECT_FALSE(worker->try_post([&] { second_ran = true; }));
    release.set_value();
    worker->wait();
    EXPECT_TRUE(worker->try_post([&] { second_ran = true; }));
    worker->wait();
    EXPECT_TRUE(second_ran);
}

// A durable writer on the system's files with a tiny buffer: thousands of buffers go behind,
// among lines longer than a buffer, which are written in their turn.
TEST(BackgroundWrites, AWorkFileComesOutWholeThroughTinyBuffers) {
    testing::TempDir dir;
    Platform& p = system_platform();
    Status st;
    const std::string path = dir.file("out");
    Handle h = p.create_new(kCurrentFolder, path, st);
    ASSERT_NE(h, kNoHandle) << st.reason;
    std::string expected;
    {
        FileWriter out(p, h, path, {.durable = true}, BufferTuning{16, 0});
        for (int i = 0; i < 5000; ++i) {
            std::string line = "line " + std::to_string(i);
            if (i % 500 == 7) line += std::string(100, 'L');
            out.write_text(line);
            expected += line + "\r\n";
        }
        out.close();
    }
    ASSERT_TRUE(p.close(h, st));
    EXPECT_EQ(testing::read_file(path), expected);
}

// A disk that fills while the writes go behind, on the in-memory platform with real threads:
// the failure reaches the writer's next call, names the work file, and nothing is written after.
TEST(BackgroundWrites, AFullDiskEndsTheRunWithTheWritersName) {
    for (long full_from : {1L, 2L, 5L}) {
        MemoryPlatform p;
        p.threads = true;
        Status st;
        Handle h = p.create_new(kCurrentFolder, "HOB.TMP", st);
        ASSERT_NE(h, kNoHandle);
        FaultPlatform faults(p);
        faults.fail_from("write", full_from);
        FileWriter out(faults, h, "HOB.TMP", {.owns = true, .durable = true}, BufferTuning{64, 0});
        Fatal f = testing::expect_fatal([&] {
            for (int i = 0; i < 1000; ++i) out.write_text("a line for a full disk");
            out.close();
        }, kExitFile);
        EXPECT_EQ(f.text, "telka: HOB.TMP: write failed: injected failure of write\n") << full_from;
        // two lines of 24 bytes fill a buffer of 64, and every buffer before the failing one is there
        EXPECT_EQ(p.bytes("HOB.TMP").size(), 48u * static_cast<std::size_t>(full_from - 1)) << full_from;
        EXPECT_GE(faults.calls["start_thread"], 1) << "the writes went behind";
    }
}

}  // namespace
}  // namespace telka
