// korvane-check profile --file NAME: the verdict on lines added to a shell start-up file, read
// from standard input.
#include <nlohmann/json.hpp>

#include "core/ShellProfileAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "profile --file NAME < ADDED-LINES";

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int run(Context& c) {
    const auto file = takeOption(c.args, "--file");
    expectPositional(c.args, 0, kUsage);
    if (!file) throw UsageError("profile needs --file NAME (such as .zshrc)\nusage: korvane-check " + std::string(kUsage));
    const std::string text = Text::validUTF8(readAll(c.in));
    const Assessment assessment = ShellProfileAnalyzer::analyze(linesOf(text), Text::validUTF8(*file));
    printJson(c.out, gradedJson(assessment));
    return 0;
}

const Registration registration({"profile", kUsage, "grade lines added to a shell start-up file (standard input)", run});

}  // namespace
}  // namespace korvane::check
