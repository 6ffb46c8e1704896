// Feeds arbitrary bytes to the link analyzer, the link extractor and the URI splitter, and checks
// the promises callers rely on: no crash, the text kept as given, a lower-case host, a verdict
// that is official only without warnings, at most limit links, and look-alike shortcuts that
// answer exactly as the text helpers they stand for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/LinkAnalyzer.hpp"
#include "core/Lookalike.hpp"
#include "core/Uri.hpp"
#include "fuzz/FuzzCheck.hpp"

using korvane::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const LinkVerdict verdict = LinkAnalyzer::analyze(text);
    require(verdict.url == text);
    if (verdict.isVerifiedOfficial) require(verdict.assessment.warnings().empty() && verdict.brand);
    if (verdict.host.empty()) require(verdict.assessment.signals().size() == 1 && !verdict.brand);
    for (char c : verdict.host) require(c < 'A' || c > 'Z');

    const std::size_t limit = size % 7;
    const auto links = LinkAnalyzer::extractURLs(text, limit);
    require(links.size() <= limit);
    for (const std::string& link : links) LinkAnalyzer::analyze(link);

    if (auto uri = UriReference::parse(text)) {
        require(!uri->host || uri->host->data() >= text.data());
        require(uri->path.size() <= size);
    }
    if (size <= 48) {
        if (auto folded = Lookalike::asciiSkeleton(text)) require(*folded == Text::skeleton(text));
        Lookalike::Candidate candidate(text);
        for (std::string_view name : {"zoom", "google", "calendly", "gotomeeting"}) {
            require(candidate.hasSkeleton(Text::skeleton(name)) == (Text::skeleton(text) == Text::skeleton(name)));
            require(candidate.isOneEditFrom(name) == (Text::levenshtein(text, name) == 1));
        }
    }
    return 0;
}
