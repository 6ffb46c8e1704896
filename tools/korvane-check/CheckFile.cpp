// korvane-check file: gathers the facts about a file on disk (signatures through the system's
// tools, download origins, disk-image contents, digest) and grades them with the download analyzer.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/System/Inspector.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/Json.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "file PATH [--tools DIR]";

int run(Context& c) {
    const auto toolsFolder = takeOption(c.args, "--tools");
    expectPositional(c.args, 1, kUsage);
    std::error_code ec;
    // The system's tools are given the whole path, never one relative to the working folder.
    const std::filesystem::path path = std::filesystem::absolute(c.args[0], ec);
    if (ec || !std::filesystem::exists(path, ec)) throw UsageError("no such file: " + c.args[0]);
    const Inspector::Tools tools = toolsFolder ? Inspector::Tools::inFolder(*toolsFolder) : Inspector::Tools{};

    const DownloadFacts facts = Inspector::downloadFacts(path, tools);
    const Assessment assessment = DownloadAnalyzer::analyze(facts);
    nlohmann::json out = gradedJson(assessment);
    out["facts"] = facts.toJson();
    printJson(c.out, out);
    return 0;
}

const Registration registration({"file", kUsage,
                                 "gather a file's facts with the system's tools (or those in DIR) and grade them",
                                 run});

}  // namespace
}  // namespace korvane::check
