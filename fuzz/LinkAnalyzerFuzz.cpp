// Feeds arbitrary bytes to the link analyzer, the link extractor and the URI splitter, and checks
// the promises callers rely on: no crash, the text kept as given, a lower-case host, a verdict
// that is official only without warnings, and at most limit links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/LinkAnalyzer.hpp"
#include "core/Uri.hpp"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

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
    return 0;
}
