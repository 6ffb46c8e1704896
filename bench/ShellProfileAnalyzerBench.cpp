// Grading lines added to a start-up file: one ordinary line, and one 200 KB line built from
// hidden-folder names ("/.a/" over and over) with no script after them, the text that makes the
// hidden-folder pattern re-scan the rest of the line for every folder it names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ShellProfileAnalyzer.hpp"

using namespace korvane;

namespace {

std::string repeated(std::string_view piece, std::size_t size) {
    std::string s;
    while (s.size() < size) s += piece;
    s.resize(size);
    return s;
}

void BM_TypicalLine(benchmark::State& state) {
    const std::vector<std::string> lines{"alias ll='ls -la'", "export PATH=\"$HOME/.local/bin:$PATH\""};
    for (auto _ : state) benchmark::DoNotOptimize(ShellProfileAnalyzer::analyze(lines, ".zshrc"));
}
BENCHMARK(BM_TypicalLine);

void BM_HiddenFolderLine(benchmark::State& state) {
    const std::vector<std::string> lines{repeated("/.a/", static_cast<std::size_t>(state.range(0)))};
    for (auto _ : state) benchmark::DoNotOptimize(ShellProfileAnalyzer::analyze(lines, ".zshrc"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Target: the 200 KB line in under 20 ms.
BENCHMARK(BM_HiddenFolderLine)->Arg(32 << 10)->Arg(128 << 10)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
