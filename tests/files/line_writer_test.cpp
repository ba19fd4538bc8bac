/*
 * Checks the exact bytes a line writer leaves behind, using files held by an in-memory platform.
 * Each file test creates a handle through the fixture, passes it to a writer that owns it, and
 * then reads the result or the fatal message back. Buffered output counts as written only after
 * close.
 */
#include "files/line_writer.h"

#include <gtest/gtest.h>

#include "files/discarding_writer.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "test_util.h"

namespace telka {
namespace {

using testing::expect_fatal;

struct LineWriting : ::testing::Test {
    MemoryPlatform fs;
    // Declared after fs because it is built on it and passes calls through to it.
    FaultPlatform faults{fs};  // failed writes and the count of calls, over fs

    Handle create(const std::string& path) {
        Status st;
        Handle h = fs.create_new(kCurrentFolder, path, st);
        EXPECT_NE(h, kNoHandle) << st.reason;
        return h;
    }
};

TEST_F(LineWriting, TextGetsCrLfAndBytesGoAsTheyAre) {
    for (std::size_t buffer : {std::size_t{16}, kBufferSize}) {
        // Putting the file first gives remove something to delete on the first pass too, so both
        // passes create it afresh.
        fs.put("out", "");
        Status st;
        ASSERT_TRUE(fs.remove("out", st));
        FileWriter out(fs, create("out"), "out", {.owns = true}, {buffer, 0});
        out.write_text("ABC");
        out.write_text("");
        out.write_bytes("raw\r\nbytes\n");
        out.write_text("text");
        out.write_text(std::string(300000, 'z'));  // larger than the buffer
        out.write_bytes(std::string(20, 'b'));
        out.close();
        EXPECT_EQ(fs.bytes("out"), "ABC\r\n\r\nraw\r\nbytes\ntext\r\n" + std::string(300000, 'z') + "\r\n" +
                                       std::string(20, 'b'))
            << "buffer " << buffer;
        EXPECT_EQ(fs.open_handles(), 0u);
    }
}

TEST_F(LineWriting, UnwrittenOutputOfAFailedRunIsDropped) {
    {
        FileWriter out(fs, create("new"), "new", {.owns = true});
        out.write_text("never written");
    }  // destroyed without close: a run that failed
    // The file exists because create made it, but the buffered line was dropped, while the owned
    // handle was still closed.
    EXPECT_EQ(fs.bytes("new"), "");
    EXPECT_EQ(fs.open_handles(), 0u);
}

TEST_F(LineWriting, AFailedWriteEndsTheRunWithTheWritersName) {
    faults.fail_at("write", 1);
    FileWriter out(faults, create("out"), "out", {.owns = true});
    Fatal f = expect_fatal([&] {
        // Each line is 25 characters plus CR LF, 27 bytes, so the failure may surface in the loop
        // or in close; both must be inside the lambda.
        for (int i = 0; i < 100000; ++i) out.write_text("some text for a full disk");
        out.close();
    }, kExitFile);
    EXPECT_EQ(f.text, "telka: out: write failed: injected failure of write\n");
}

TEST_F(LineWriting, StandardOutputAndNothing) {
    FileWriter con(faults, faults.standard(StdStream::out), "standard output");
    con.write_text("shown");
    con.close();
    EXPECT_EQ(fs.out, "shown\r\n");

    DiscardingWriter nothing;
    for (int i = 0; i < 100000; ++i) nothing.write_text("gone");
    nothing.write_bytes(std::string(1 << 20, 'x'));
    nothing.close();
    EXPECT_EQ(fs.out, "shown\r\n");
    EXPECT_EQ(fs.paths(), std::vector<std::string>{});
    EXPECT_EQ(faults.calls.count("write"), 1u);
    // The single call comes from con; the discarding writer added none.
    EXPECT_EQ(faults.calls["write"], 1);
}

}  // namespace
}  // namespace telka
