// The process-line test on the longest argument vector a process can carry (about 128 KB): a
// typical line, and lines built to make the download-piped-into-a-shell expression backtrack.
#include <benchmark/benchmark.h>

#include <string>

#include "core/SuspiciousProcess.hpp"

using namespace korvane;

namespace {

constexpr std::size_t kArgMax = 128 * 1024;

std::string repeated(const std::string& unit) {
    std::string s = "  4242     1 mallory   01:02:03 ";
    while (s.size() < kArgMax) s += unit;
    s.resize(kArgMax);
    return s;
}

void BM_TypicalLine(benchmark::State& state) {
    const std::string line = "  812   1 alice  3-04:05:06 /home/alice/.local/bin/helper --daemon --port 8080";
    for (auto _ : state) benchmark::DoNotOptimize(SuspiciousProcess::test(line));
}
BENCHMARK(BM_TypicalLine);

// Repeated "curl " with no "|": the expression tries every later position for every "curl ".
void BM_RepeatedCurl(benchmark::State& state) {
    const std::string line = repeated("curl ");
    for (auto _ : state) benchmark::DoNotOptimize(SuspiciousProcess::test(line));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_RepeatedCurl)->Unit(benchmark::kMillisecond);

// "curl " and "|" over and over but never "sh": the second ".*" has the same problem.
void BM_CurlPipesWithoutShell(benchmark::State& state) {
    const std::string line = repeated("curl x | ");
    for (auto _ : state) benchmark::DoNotOptimize(SuspiciousProcess::test(line));
}
BENCHMARK(BM_CurlPipesWithoutShell)->Unit(benchmark::kMillisecond);

// Hidden-folder starts that never close: the one run in the expression.
void BM_OpenHiddenFolders(benchmark::State& state) {
    const std::string line = repeated("/.abcdefgh");
    for (auto _ : state) benchmark::DoNotOptimize(SuspiciousProcess::test(line));
}
BENCHMARK(BM_OpenHiddenFolders)->Unit(benchmark::kMillisecond);

}  // namespace
