// Throughput of the secret scan over a long document of ordinary prose (no secrets), and the cost
// of the sole-address test the clipboard guard runs on every copy.
//
// The prose is about 20 MB of English sentences in paragraphs, built the same way on every run.
// With KORVANE_PROSE_FILE set, the document is read from that file, or written there first when
// the file does not exist yet (bench/scan-vs-wc uses this to time `wc -w` on the same bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/AddressDetector.hpp"
#include "core/SecretDetector.hpp"

namespace {

constexpr std::size_t kProseBytes = 20 * 1000 * 1000;

// Ordinary sentences: reports, letters, instructions and stories, with the punctuation and
// numbers such texts carry.
constexpr const char* kSentences[] = {
    "The committee met on Tuesday to review the budget for the coming year.",
    "After a long discussion about the schedule, the members agreed that the new library should open in spring.",
    "Please send the signed forms back to the office before Friday, or call us if anything is unclear.",
    "She walked along the river until the lights of the town appeared behind the trees.",
    "In 2019 the company moved its headquarters to a larger building near the station.",
    "Mix the flour and the butter, then add two eggs and a pinch of salt; stir until smooth.",
    "Nobody expected the storm to last three days, but the old bridge held.",
    "Our results suggest that the effect is small (about 4 percent) and depends on the season.",
    "\"We will be late,\" he said, looking at the clock on the kitchen wall.",
    "The museum is closed on Mondays and on public holidays.",
    "Children under twelve must be accompanied by an adult at all times.",
    "The report, which runs to more than 300 pages, describes the history of the harbour in detail.",
    "When the train finally arrived, the platform was almost empty.",
    "Remember to water the plants twice a week during the summer months.",
    "The meeting was postponed because several people were travelling.",
    "He had never seen so many books in one place, and he spent the whole afternoon reading.",
    "Prices rose sharply in the second quarter, mostly because of higher energy costs.",
    "If the printer does not respond, switch it off, wait ten seconds and switch it on again.",
    "The village sits on a hill above the valley, surrounded by fields and small woods.",
    "Thank you for your letter of 3 March; I am sorry for the delay in replying.",
    "Most visitors come in August, when the weather is warm and the days are long.",
    "The new software update fixes several problems with the calendar and improves battery life.",
    "They painted the fence white and planted roses along the path to the front door.",
    "Her grandmother told stories about the war, the hard winters and the long walk to school.",
};

std::string buildProse() {
    std::string text;
    text.reserve(kProseBytes + 1000);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    constexpr std::size_t count = std::size(kSentences);
    while (text.size() < kProseBytes) {
        const std::size_t sentences = 3 + next() % 6;
        for (std::size_t i = 0; i < sentences; ++i) {
            if (i) text += ' ';
            text += kSentences[next() % count];
        }
        text += "\n\n";
    }
    return text;
}

const std::string& prose() {
    static const std::string text = [] {
        const char* path = std::getenv("KORVANE_PROSE_FILE");
        if (path == nullptr || *path == '\0') return buildProse();
        if (std::ifstream in(path, std::ios::binary); in)
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string built = buildProse();
        std::ofstream(path, std::ios::binary) << built;
        return built;
    }();
    return text;
}

void ScanProse(benchmark::State& state) {
    const std::string& text = prose();
    if (!korvane::SecretDetector::scan(text).empty()) state.SkipWithError("the prose holds a secret");
    for (auto _ : state) benchmark::DoNotOptimize(korvane::SecretDetector::scan(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// The same prose with typographic quotation marks and dashes: text that is not pure ASCII is
// lower-cased before the scan.
void ScanTypographicProse(benchmark::State& state) {
    static const std::string text = [] {
        std::string out;
        out.reserve(prose().size() + prose().size() / 50);
        bool opening = true;
        for (char c : prose()) {
            if (c == '"') {
                out += opening ? "\u201C" : "\u201D";
                opening = !opening;
            } else if (c == ';') {
                out += " \u2014";
            } else {
                out += c;
            }
        }
        return out;
    }();
    if (!korvane::SecretDetector::scan(text).empty()) state.SkipWithError("the prose holds a secret");
    for (auto _ : state) benchmark::DoNotOptimize(korvane::SecretDetector::scan(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void SoleAddressOfAnAddress(benchmark::State& state) {
    const std::string text = "0xde0B295669a9FD93d5F28D9Ec85E40f4cb697BAe";
    if (!korvane::AddressDetector::soleAddress(text)) state.SkipWithError("not recognised");
    for (auto _ : state) benchmark::DoNotOptimize(korvane::AddressDetector::soleAddress(text));
    state.SetLabel("42 characters");
}

// 120 characters without a space, the length of text the clipboard guard sees most.
void SoleAddressOfANonAddress(benchmark::State& state) {
    std::string text;
    while (text.size() < 120) text += "lorem-ipsum_dolor.sit/amet";
    text.resize(120);
    if (korvane::AddressDetector::soleAddress(text)) state.SkipWithError("recognised");
    for (auto _ : state) benchmark::DoNotOptimize(korvane::AddressDetector::soleAddress(text));
    state.SetLabel("120 characters");
}

// The most work the test can do: 91 characters that every pattern has to try.
void SoleAddressOfANearMiss(benchmark::State& state) {
    const std::string text = "bc1q" + std::string(86, 'x') + "-";
    if (korvane::AddressDetector::soleAddress(text)) state.SkipWithError("recognised");
    for (auto _ : state) benchmark::DoNotOptimize(korvane::AddressDetector::soleAddress(text));
    state.SetLabel("91 characters");
}

}  // namespace

BENCHMARK(ScanProse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ScanTypographicProse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SoleAddressOfAnAddress);
BENCHMARK(SoleAddressOfANonAddress);
BENCHMARK(SoleAddressOfANearMiss);
