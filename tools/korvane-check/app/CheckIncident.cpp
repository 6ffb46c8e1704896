// korvane-check incident [--stop-suspicious] [--out DIR]: the incident check from a terminal, the
// same collection the application runs. Writes the report (to DIR when given, else the Desktop or
// home), tells each section on standard error as it starts, and prints the result as JSON.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Guards/IncidentBackgroundItems.hpp"
#include "app/Guards/IncidentResponder.hpp"
#include "app/Platform/Platform.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "incident [--stop-suspicious] [--out DIR]";

int run(Context& c) {
    const bool stop = takeFlag(c.args, "--stop-suspicious");
    const auto out = takeOption(c.args, "--out");
    expectPositional(c.args, 0, kUsage);
    // System locations below another root, as the application takes them (tests, images).
    if (const char* root = std::getenv("KORVANE_ROOT"); root && *root) Platform::folders().setRoot(root);

    IncidentResponder::Sources sources = IncidentResponder::standardSources();
    if (out) {
        std::error_code ec;
        const auto folder = std::filesystem::absolute(*out, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) throw UsageError("--out " + *out + " is not a folder");
        sources.reportFolder = folder;
    }
    // No persistence monitor runs here: an item is stopped and moved to the Trash at once.
    sources.stopAndRemove = [](const std::filesystem::path& item) { IncidentBackgroundItems::stopAndRemove(item); };
    sources.progress = [&](const std::string& section) { c.err << "Collecting evidence: " << section << std::endl; };

    const IncidentResponder::Result result = IncidentResponder::collect(stop, sources);
    const Finding summary = IncidentResponder::summary(result);
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : result.items) {
        nlohmann::json j = {{"id", item.id},
                            {"severity", severity::rawValue(item.severity)},
                            {"title", item.title},
                            {"detail", item.detail}};
        j["path"] = item.path ? nlohmann::json(*item.path) : nlohmann::json(nullptr);
        items.push_back(std::move(j));
    }
    printJson(c.out, {{"items", items},
                      {"reportPath", result.reportPath},
                      {"stoppedItems", result.stoppedItems},
                      {"duration", result.duration},
                      {"dangerCount", result.dangerCount()},
                      {"summary", {{"title", summary.title}, {"severity", severity::rawValue(summary.severity)}}}});
    return 0;
}

const Registration registration({"incident", kUsage, "collect incident evidence into a report (JSON result)", run});

}  // namespace
}  // namespace korvane::check
