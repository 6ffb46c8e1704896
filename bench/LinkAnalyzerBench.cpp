// Time of one link analysis: a typical meeting invitation, and hostile links of about 2,000
// characters built to make every step do the most work. Medians over repetitions.
#include <benchmark/benchmark.h>

#include <string>

#include "core/LinkAnalyzer.hpp"

namespace {

using korvane::LinkAnalyzer::analyze;

// Repeats piece until text reaches about 2,000 characters.
std::string filled(std::string text, const std::string& piece, const std::string& tail = "") {
    while (text.size() + piece.size() + tail.size() <= 2000) text += piece;
    return text + tail;
}

void run(benchmark::State& state, const std::string& link) {
    analyze(link);  // builds the tables and patterns once
    for (auto _ : state) benchmark::DoNotOptimize(analyze(link));
    state.SetLabel(std::to_string(link.size()) + " bytes");
}

void MeetingLinkOfficial(benchmark::State& state) {
    run(state, "https://us02web.zoom.us/j/85512345678?pwd=aBcDeFgHiJkLmNoPqRsTuVwXyZ.1");
}

void MeetingLinkFake(benchmark::State& state) {
    run(state, "https://zoom-interview-room.example/j/85512345678?pwd=aBcDeFgHiJkLmNo");
}

// One huge label of hyphen-separated pieces close in length to the brand names: every look-alike
// candidate needs a skeleton and most need an edit distance.
void HostileHyphenatedName(benchmark::State& state) {
    run(state, filled("https://", "qwrtxz-", "a.example/"));
}

// Hundreds of short labels: the token search walks all of them for every brand token.
void HostileManyLabels(benchmark::State& state) {
    run(state, filled("https://", "ab.cd-", "example/"));
}

// International characters in a long host: every helper takes its Unicode path.
void HostileInternationalHost(benchmark::State& state) {
    run(state, filled("https://", "z\xD0\xBE\xD0\xBEm-", "x.example/"));
}

// International near misses of a brand name: each needs its characters segmented for the
// edit-distance test, and only the last brand matches.
void HostileInternationalNearMisses(benchmark::State& state) {
    run(state, filled("https://", "tel\xD0\xB5gram-", "x.example/"));
}

// The same with combining accents, whose characters only the Unicode segmenter can find.
void HostileCombiningNearMisses(benchmark::State& state) {
    run(state, filled("https://", "telegra\xCC\x81m-", "x.example/"));
}

// Hundreds of different labels outside the registrable name, each a near miss of a brand name:
// every one is a look-alike candidate of its own.
void HostileLookalikeLabels(benchmark::State& state) {
    std::string link = "https://";
    for (int i = 0; link.size() < 1980; ++i) link += "telegr" + std::to_string(i % 10) + "m" + std::to_string(i) + ".";
    run(state, link + "example/");
}

// A long path full of escapes, "@" and meeting words that does not parse as a URI.
void HostileLongPath(benchmark::State& state) {
    run(state, filled("https://meet-now.xyz/", "%41@interview/", "\xC3\xA9.pkg"));
}

}  // namespace

BENCHMARK(MeetingLinkOfficial)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(MeetingLinkFake)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileHyphenatedName)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileManyLabels)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileInternationalHost)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileInternationalNearMisses)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileCombiningNearMisses)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileLookalikeLabels)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(HostileLongPath)->Repetitions(10)->ReportAggregatesOnly(true);
