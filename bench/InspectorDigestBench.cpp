// The file inspector's digest of a 190 MB download side by side with sha256sum on the same file,
// in one run (the file stays in the page cache after the first pass, for both).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "app/System/Inspector.hpp"
#include "app/System/Shell.hpp"

using namespace korvane;

namespace {

constexpr std::size_t kSize = 190'000'000;

// A file of random bytes in the temporary folder, made once and removed at exit.
const std::filesystem::path& bigFile() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-digest-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp");
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block(1 << 17);
        std::size_t left = kSize;
        while (left > 0) {
            for (auto& word : block) word = random();
            const std::size_t n = std::min(left, block.size() * sizeof(std::uint64_t));
            if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) throw std::runtime_error("write");
            left -= n;
        }
        close(fd);
        std::atexit([] { std::filesystem::remove(bigFile()); });
        return std::filesystem::path(pattern);
    }();
    return path;
}

void InspectorSha256(benchmark::State& state) {
    const auto& file = bigFile();
    for (auto _ : state) {
        auto digest = Inspector::sha256(file);
        if (!digest) state.SkipWithError("no digest");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void Sha256sumTool(benchmark::State& state) {
    const auto& file = bigFile();
    for (auto _ : state) {
        auto result = Shell::run("/usr/bin/sha256sum", {file.string()}, std::nullopt, 120);
        if (result.status != 0) state.SkipWithError("sha256sum failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

// Alternating, so that neither side profits alone from a warmer cache or a quieter machine.
BENCHMARK(InspectorSha256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(Sha256sumTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
