// Per-line costs of the scan, on a message file held in memory (tmpfs): reading lines alone,
// and the whole scan into a sink, so a change that adds work per line shows up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "config/config_reader.h"
#include "rewrite/scanner.h"
#include "support/discarding_writer.h"
#include "support/line_reader.h"
#include "support/line_writer.h"
#include "support/random.h"
#include "support/work_file.h"

namespace {

using namespace telka;

std::string make_message(std::size_t bytes) {
    std::string m;
    for (std::size_t i = 0; m.size() < bytes; ++i) {
        m += "DW;CHAT;\x8C\x8F\x96\xBC " + std::to_string(i) + "  \r\n";
        m += "\x96\x7B\x95\xB6\x82\xC5\x82\xB7\x81\x42 some body text of a usual length\t\r\n";
        m += "a second body line, a little longer than the first one was\r\n";
        m += "*SIG*\r\n/ES\r\nDM;someone;subject\r\nmail text\r\n*SIG*\r\n/es\r\n";
        m += "an ordinary line outside any message\r\n";
    }
    return m;
}

struct Folder {
    std::string dir;
    std::string message;
    std::size_t bytes;
    Folder() {
        char pattern[] = "/dev/shm/telka-bench-XXXXXX";
        char* made = ::mkdtemp(pattern);
        dir = made ? made : "/tmp";
        dir += "/";
        std::string text = make_message(8 * 1024 * 1024);
        bytes = text.size();
        message = dir + "HOB.TXT";
        write(message, text);
        write(dir + "TELKA.CFG",
              "HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- one --\r\nSIGN_END\r\nBOARD_01\r\n01CHAT\r\n-- chat --\r\n"
              "END\r\nBOARD_END\r\nLINE_01\r\nNOTICE\r\nLINE_END\r\nEND\r\n");
    }
    ~Folder() {
        std::remove(message.c_str());
        std::remove((dir + "TELKA.CFG").c_str());
        ::rmdir(dir.c_str());
    }
    static void write(const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void BM_ReadLines(benchmark::State& state) {
    for (auto _ : state) {
        LineReader in = LineReader::open(system_platform(), folder().message);
        std::size_t bytes = 0;
        do {
            bytes += in.read_text().size();
        } while (!in.eof());
        in.close();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder().bytes));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    Random rng;
    const SignatureTables tables = config_load(system_platform(), rng, folder().dir, "HOB");
    for (auto _ : state) {
        rnd_seed(rng, 1);
        LineReader in = LineReader::open(system_platform(), folder().message);
        DiscardingWriter nothing;
        ScanCounts r = msg_scan(tables, in, nothing, rng);
        benchmark::DoNotOptimize(r.markers_replaced);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder().bytes));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_ScanToWorkFile(benchmark::State& state) {
    Random rng;
    const SignatureTables tables = config_load(system_platform(), rng, folder().dir, "HOB");
    for (auto _ : state) {
        rnd_seed(rng, 1);
        Platform& p = system_platform();
        LineReader in = LineReader::open(p, folder().message);
        FileIdentity read;
        in.identity(read);
        const std::string work_path = folder().dir + "HOB.TMP";
        WorkFile work = WorkFile::begin(p, work_path, folder().message, read);
        work.reserve(read.size + read.size / 8);
        FileWriter out(p, work.handle(), work_path, false, true);
        ScanCounts r = msg_scan(tables, in, out, rng);
        out.close();
        benchmark::DoNotOptimize(r.markers_replaced);
    }  // the work file, never committed, is removed
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder().bytes));
}
BENCHMARK(BM_ScanToWorkFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
