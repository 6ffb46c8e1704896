// korvane-check links: the web links found in free text.
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/LinkAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "links TEXT [--limit N]";

std::size_t parseLimit(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        throw UsageError("--limit needs a whole number of 0 or more, not \"" + text + "\"");
    return value;
}

int run(Context& c) {
    const auto limitText = takeOption(c.args, "--limit");
    expectPositional(c.args, 1, kUsage);
    const std::size_t limit = limitText ? parseLimit(*limitText) : 10;
    printJson(c.out, LinkAnalyzer::extractURLs(c.args.front(), limit));
    return 0;
}

const Registration registration({"links", kUsage, "the links found in a text (at most N, default 10)", run});

}  // namespace
}  // namespace korvane::check
