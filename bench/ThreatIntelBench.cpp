// Installing a large threat list and answering each exact-match question on it.
#include <benchmark/benchmark.h>

#include "core/ThreatIntel.hpp"

using namespace korvane;

namespace {

constexpr int kEntries = 100000;

std::string hexDigits(std::uint64_t seed, std::size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    while (out.size() < length) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out += kHex[x & 15];
    }
    return out;
}

const ThreatList& bigList() {
    static const ThreatList list = [] {
        ThreatList l;
        l.version = 9;
        for (int i = 0; i < kEntries; ++i) {
            const std::string n = std::to_string(i);
            l.maliciousDomains.push_back({"scam-" + n + ".example", std::nullopt, "MetaMask", std::nullopt, std::nullopt});
            l.fakeAppNames.push_back({"Fake App " + n, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            l.malwareLabels.push_back({"com.malware.agent" + n, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            l.malwarePaths.push_back({"~/Library/Malware" + n, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            l.maliciousExtensionIDs.push_back({hexDigits(i, 32), "clone", std::nullopt, std::nullopt, std::nullopt});
            l.publisherTeamIDs.push_back({"TEAM" + n, std::nullopt, "Product", std::nullopt, std::nullopt});
            l.fileHashes.push_back({hexDigits(i + kEntries, 64), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            l.maliciousAddresses.push_back({"0x" + hexDigits(i + 2 * kEntries, 40), std::nullopt, "Drainer", std::nullopt, std::nullopt});
        }
        return l;
    }();
    return list;
}

void BM_Install(benchmark::State& state) {
    const ThreatList& list = bigList();
    for (auto _ : state) {
        state.PauseTiming();
        ThreatList copy = list;  // the document handed over, as the feed updater does after verifying
        state.ResumeTiming();
        ThreatIntel::shared().install(std::move(copy));
    }
    state.SetLabel("100,000 entries per list kind");
}
BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Installed {
    Installed() { ThreatIntel::shared().install(bigList()); }
};

void BM_DomainMatch(benchmark::State& state) {
    static Installed once;
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().domainMatch("login.scam-777.example", "scam-777.example"));
}
void BM_DomainMiss(benchmark::State& state) {
    static Installed once;
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().domainMatch("zoom.us", "zoom.us"));
}
void BM_IsKnownHash(benchmark::State& state) {
    static Installed once;
    const std::string digest = hexDigits(kEntries + 5, 64);
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().isKnownHash(digest));
}
void BM_IsMalwareLabel(benchmark::State& state) {
    static Installed once;
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().isMalwareLabel("com.malware.agent99999"));
}
void BM_ProductForTeamID(benchmark::State& state) {
    static Installed once;
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().product("TEAM4242"));
}
void BM_MaliciousExtension(benchmark::State& state) {
    static Installed once;
    const std::string id = hexDigits(31337, 32);
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().maliciousExtension(id));
}
void BM_MaliciousAddress(benchmark::State& state) {
    static Installed once;
    const std::string address = " 0x" + hexDigits(2 * kEntries + 12345, 40) + "\n";
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().maliciousAddress(address));
}
// The two linear questions, for reference (they scan their lists by design).
void BM_FakeAppNameScan(benchmark::State& state) {
    static Installed once;
    for (auto _ : state) benchmark::DoNotOptimize(ThreatIntel::shared().fakeAppName("Ledger Live.dmg"));
}
void BM_MalwarePathScan(benchmark::State& state) {
    static Installed once;
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreatIntel::shared().malwarePath("/home/a/Library/Other/x", "/home/a"));
}

BENCHMARK(BM_DomainMatch);
BENCHMARK(BM_DomainMiss);
BENCHMARK(BM_IsKnownHash);
BENCHMARK(BM_IsMalwareLabel);
BENCHMARK(BM_ProductForTeamID);
BENCHMARK(BM_MaliciousExtension);
BENCHMARK(BM_MaliciousAddress);
BENCHMARK(BM_FakeAppNameScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MalwarePathScan)->Unit(benchmark::kMillisecond);

}  // namespace
