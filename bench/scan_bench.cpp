// Per-line costs of the scan, on message files held in memory: reading lines alone, and the
// whole scan into a writer whose bytes go nowhere once copied, so that a change that adds work
// per line shows up. Two mixes of lines: bench/run's (45 bytes a line on average: commands,
// Shift-JIS bodies with trailing blanks, markers, end lines) and one of short lines (15 bytes);
// and the files of bench/run --matrix (body lines of one length, markers at one density), also
// read ahead on a worker thread as a run reads them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "config/config_reader.h"
#include "rewrite/scanner.h"
#include "files/line_reader.h"
#include "files/line_writer.h"
#include "system/testing/platform_memory.h"
#include "text/random.h"
#include "files/work_file.h"

namespace {

using namespace telka;

// bench/run's generator, byte for byte: 45.4 bytes a line.
std::string mix45(std::size_t bytes) {
    static const char* const boards[] = {"CHAT", "NEWS", "NOTICE", "BOOKS"};
    const std::string sj = "\223\372\226\173\214\352\202\314\226\173\225\266\202\305\202\267\201\102";
    std::string m;
    for (std::size_t n = 0; m.size() < bytes; ++n) {
        std::string line = n % 5 == 4 ? "DM;friend" + std::to_string(n) + ";\202\250\214\263\213\103\202\305\202\267\202\251"
                                      : "DW;" + std::string(boards[n % 4]) + ";\214\217\226\274 " + std::to_string(n);
        m += line + "  \r\n";
        for (std::size_t i = 0; i < 2 + n % 7; ++i)
            m += sj + " line " + std::to_string(i) + " of message " + std::to_string(n) + " with some ordinary text\t \r\n";
        m += "*SIG*\r\n";
        if (n % 3 == 0) m += "a closing remark after the marker\r\n*SIG*\r\n";
        m += "/ES\r\n";
        if (n % 4 == 0) m += "a line between messages\r\n";
    }
    return m;
}

// Short lines, 15 bytes on average: chat-like bodies, a few with trailing blanks, markers and
// end lines in the same share as above.
std::string mix15(std::size_t bytes) {
    static const char* const body[] = {"\202\261\202\361\202\311\202\277\202\315 everyone", "ok, see you at nine",
                                       "\223\257\210\323\202\305\202\267 agreed ", "thanks for the news!",
                                       "\202\273\202\244\202\305\202\267\202\313 I think", "me too, sounds good",
                                       "\217\227\202\251\202\351\201\102 really", "later then, bye now\t"};
    static const char* const boards[] = {"CHAT", "NEWS", "TALK", "BOOKS"};
    std::string m;
    for (std::size_t n = 0; m.size() < bytes; ++n) {
        m += (n % 5 == 4 ? std::string("DM;pal") : "DW;" + std::string(boards[n % 4])) + ";" + std::to_string(n % 100) + "\r\n";
        for (std::size_t i = 0; i < 2 + n % 7; ++i) m += std::string(body[(n + i) % 8]) + "\r\n";
        m += "*SIG*\r\n";
        if (n % 3 == 0) m += "bye\r\n*SIG*\r\n";
        m += "/ES\r\n";
        if (n % 4 == 0) m += "--\r\n";
    }
    return m;
}

// bench/run --matrix's generator, byte for byte: messages of 16 body lines of `len` bytes, one
// in `every` of them a marker (0: none), half of them Shift-JIS.
std::string matrix_cell(std::size_t bytes, std::size_t len, std::size_t every) {
    static const char* const boards[] = {"CHAT", "NEWS", "NOTICE", "BOOKS"};
    std::string sj = "\223\372\226\173\214\352\202\314\226\173\225\266\202\305\202\267\201\102";
    while (sj.size() < len + 2) sj += sj;
    std::string as = "the quick brown fox jumps over the lazy dog, ";
    while (as.size() < len + 8) as += as;
    std::string chunk;
    for (std::size_t n = 0, g = 0; chunk.size() < 1048576; ++n) {
        chunk += n % 5 == 4 ? "DM;pal" + std::to_string(n % 100) + ";subject\r\n"
                            : "DW;" + std::string(boards[n % 4]) + ";subject " + std::to_string(n % 1000) + "\r\n";
        for (int i = 0; i < 16; ++i, ++g) {
            std::string line;
            if (every > 0 && g % every == every - 1) {
                line = "*SIG*";
            } else if (g % 2) {
                line = as.substr(g % 7, len);
                if (line.back() == ' ') line.back() = '.';
            } else {
                line = sj.substr(0, len - len % 2) + (len % 2 ? "x" : "");
            }
            chunk += line + "\r\n";
        }
        chunk += "/ES\r\n";
    }
    std::string m;
    for (std::size_t i = 0; i < bytes / chunk.size(); ++i) m += chunk;
    return m;
}

const char kConfig[] =
    "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- general signature one --\r\nSIGN_END\r\nSIGN_02\r\n"
    "-- general signature two --\r\n   with a second line\r\nSIGN_END\r\nBOARD_01\r\n01CHAT\r\n"
    "-- chat signature one --\r\nEND\r\n02CHAT\r\n-- chat signature two --\r\nsecond line\r\nEND\r\n"
    "BOARD_END\r\nLINE_01\r\nNOTICE\r\nLINE_END\r\nEND\r\n";

struct Mix {
    MemoryPlatform fs;
    std::size_t bytes;
    std::size_t lines;
    SignatureTables tables;
    explicit Mix(std::string text) {
        bytes = text.size();
        lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        fs.put("HOB.TXT", std::move(text));
        fs.put("TELKA.CFG", kConfig);
        Random rng;
        tables = config_load(fs, rng, Folder(), "HOB");
    }
};

// Copies every line into a buffer of the size a file writer has, and sends a full one nowhere.
class MemoryWriter final : public LineWriter {
public:
    MemoryWriter() : LineWriter("memory", kBufferSize) {}

private:
    void pass_on() override { pos_ = 0; }
    void write_all(const char*, std::size_t) override {}
};

Mix& mix(int which) {
    static Mix m45(mix45(8 * 1024 * 1024));
    static Mix m15(mix15(8 * 1024 * 1024));
    return which == 45 ? m45 : m15;
}

void report(benchmark::State& state, const Mix& m) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * m.lines), benchmark::Counter::kIsRate);
    state.counters["s/line"] = benchmark::Counter(static_cast<double>(state.iterations() * m.lines),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines"] = static_cast<double>(m.lines);
    state.counters["bytes/line"] = static_cast<double>(m.bytes) / static_cast<double>(m.lines);
}

void BM_ReadLines(benchmark::State& state) {
    Mix& m = mix(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LineReader in = LineReader::open(m.fs, kCurrentFolder, "HOB.TXT", "HOB.TXT");
        std::size_t lines = 0;
        do {
            benchmark::DoNotOptimize(in.read_text().size());
            ++lines;
        } while (!in.eof());
        in.close();
        benchmark::DoNotOptimize(lines);
    }
    report(state, m);
}
BENCHMARK(BM_ReadLines)->Arg(45)->Arg(15)->Unit(benchmark::kMillisecond);

// The whole scan, read from memory, written into the writer's buffer and no further; told of
// near-miss markers, as a run is.
void scan_each_iteration(benchmark::State& state, Mix& m) {
    Random rng;
    std::uint64_t near = 0;
    const NearMissSink count_near = [&near](const NearMiss&) { ++near; };
    for (auto _ : state) {
        rnd_seed(rng, 1);
        LineReader in = LineReader::open(m.fs, kCurrentFolder, "HOB.TXT", "HOB.TXT");
        MemoryWriter out;
        ScanCounts r = msg_scan(m.tables, in, out, rng, {}, nullptr, count_near);
        benchmark::DoNotOptimize(r.markers_replaced);
    }
    benchmark::DoNotOptimize(near);
    report(state, m);
}

void BM_Scan(benchmark::State& state) { scan_each_iteration(state, mix(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_Scan)->Arg(45)->Arg(15)->Unit(benchmark::kMillisecond);

// The scan of a file of bench/run --matrix: body lines of range(0) bytes, one in range(1) of
// them a marker (0: none).
void BM_Matrix(benchmark::State& state) {
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<Mix>> cells;
    auto& cell = cells[{state.range(0), state.range(1)}];
    if (!cell)
        cell = std::make_unique<Mix>(matrix_cell(8 * 1024 * 1024, static_cast<std::size_t>(state.range(0)),
                                                 static_cast<std::size_t>(state.range(1))));
    scan_each_iteration(state, *cell);
}
BENCHMARK(BM_Matrix)->ArgsProduct({{15, 45, 200}, {0, 200, 18, 4}})->Unit(benchmark::kMillisecond);

// Japanese bodies whose lines begin with a double-byte character that a near-miss of "*SIG*"
// may begin with, ideographic space indents (0), or may not, opening brackets (1): 16 lines
// and a marker in each message.
void BM_Japanese(benchmark::State& state) {
    static std::map<int64_t, std::unique_ptr<Mix>> cells;
    auto& cell = cells[state.range(0)];
    if (!cell) {
        const std::string line = state.range(0) == 0 ? "\201\100\202\261\202\352\202\315\216\232\211\272\202\260\202\265\202\275\226\173\225\266\202\305\202\267\201\102"
                                                     : "\201\165\211\357\230\142\225\266\202\305\202\267\201\101\212\207\202\305\216\156\202\334\202\351\201\166";
        std::string m;
        while (m.size() < 8 * 1024 * 1024) {
            m += "DW;CHAT;subject\r\n";
            for (int i = 0; i < 16; ++i) {
                m += line;
                m += "\r\n";
            }
            m += "*SIG*\r\n/ES\r\n";
        }
        cell = std::make_unique<Mix>(std::move(m));
    }
    scan_each_iteration(state, *cell);
}
BENCHMARK(BM_Japanese)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same, with the file read ahead on a worker thread as a run on Linux reads it: the copy
// into the read buffers and their searches are then the worker's, and what is timed is the
// scan's own thread, which sets a real run's pace.
void BM_MatrixReadAhead(benchmark::State& state) {
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<Mix>> cells;
    auto& cell = cells[{state.range(0), state.range(1)}];
    if (!cell) {
        cell = std::make_unique<Mix>(matrix_cell(8 * 1024 * 1024, static_cast<std::size_t>(state.range(0)),
                                                 static_cast<std::size_t>(state.range(1))));
        cell->fs.threads = true;
    }
    scan_each_iteration(state, *cell);
}
BENCHMARK(BM_MatrixReadAhead)->ArgsProduct({{15, 45, 200}, {0, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same into a work file on tmpfs, through the system's calls.
void BM_ScanToWorkFile(benchmark::State& state) {
    Mix& m = mix(45);
    char pattern[] = "/dev/shm/telka-bench-XXXXXX";
    const std::string dir = std::string(::mkdtemp(pattern) ? pattern : "/tmp") + "/";
    {
        FILE* f = std::fopen((dir + "HOB.TXT").c_str(), "wb");
        const std::string text = m.fs.bytes("HOB.TXT");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    Random rng;
    Platform& p = system_platform();
    struct : Warnings {
        void add(Warning) noexcept override {}
    } no_warnings;
    for (auto _ : state) {
        rnd_seed(rng, 1);
        LineReader in = LineReader::open(p, kCurrentFolder, dir + "HOB.TXT", dir + "HOB.TXT");
        FileIdentity read;
        in.identity(read);
        const std::string work_path = dir + "HOB.TMP";
        const RunFolder here(p, work_path);
        WorkFile work = WorkFile::begin(p, here.name(work_path), here.name(dir + "HOB.TXT"), read, no_warnings);
        work.reserve(read.size + read.size / 8);
        FileWriter out(p, work.handle(), work_path, {.durable = true});
        ScanCounts r = msg_scan(m.tables, in, out, rng);
        out.close();
        benchmark::DoNotOptimize(r.markers_replaced);
    }  // the work file, never committed, is removed
    report(state, m);
    std::remove((dir + "HOB.TXT").c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_ScanToWorkFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
