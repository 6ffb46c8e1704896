// Any bytes as a pasted command: the analysis must finish without a fault, and every rule answered
// by a linear scan must give the answer of the rule's own pattern.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/CommandAnalyzer.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)CommandAnalyzer::analyze(text);

    // The reference patterns backtrack; keep them to inputs they finish quickly.
    if (size > 4096) return 0;
    const Rx::Subject subject(text);
    for (std::size_t i = 0; i < CommandAnalyzer::rules().size(); ++i) {
        if (CommandAnalyzer::detail::ruleMatches(i, subject) !=
            CommandAnalyzer::detail::rulePatternMatches(i, subject)) {
            std::fprintf(stderr, "rule %zu: scan and pattern disagree\n", i + 1);
            std::abort();
        }
    }
    if (CommandAnalyzer::detail::decodedDownloadArgument(subject) !=
        CommandAnalyzer::detail::decodedDownloadArgumentByPattern(subject)) {
        std::fprintf(stderr, "decoded download address: scan and pattern disagree\n");
        std::abort();
    }
    if (CommandAnalyzer::detail::decodedIntoDownloader(subject) !=
        CommandAnalyzer::detail::decodedIntoDownloaderByPattern(subject)) {
        std::fprintf(stderr, "decoded text handed to a downloader: scan and pattern disagree\n");
        std::abort();
    }
    return 0;
}
