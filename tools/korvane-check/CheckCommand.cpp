// korvane-check command: grades the command text read from standard input.
#include <nlohmann/json.hpp>

#include "core/CommandAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

int run(Context& c) {
    expectPositional(c.args, 0, "command < TEXT");
    // The text exactly as given: not trimmed, invalid UTF-8 replaced rather than refused.
    const std::string command = Text::validUTF8(readAll(c.in));
    const Assessment assessment = CommandAnalyzer::analyze(command);
    nlohmann::json out = gradedJson(assessment);
    out["looksLikeShell"] = CommandAnalyzer::looksLikeShell(command);
    printJson(c.out, out);
    return 0;
}

const Registration registration({"command", "command < TEXT", "grades a command about to be pasted into a terminal",
                                 run});

}  // namespace
}  // namespace korvane::check
