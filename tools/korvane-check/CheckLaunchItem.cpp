// korvane-check launch-item: the persistence analyzer's verdict on one background item, either
// gathered from its property list on disk or from facts given as JSON on standard input.
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/System/Inspector.hpp"
#include "core/Json.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "launch-item PLIST [--tools DIR] | --facts < FACTS.json";

bool optionalFlag(const json& j, std::string_view key) {
    return Json::optionalBool(j, key).value_or(false);
}

// The record's fields as keys: plistPath required; label, programPath, arguments, runAtLoad,
// keepAlive, programExists and programSignature optional (absent means missing, empty or false).
LaunchItemFacts launchItemFromJson(const json& j) {
    Json::requireObject(j, "facts");
    LaunchItemFacts facts;
    facts.plistPath = Json::requireString(j, "plistPath");
    facts.label = Json::optionalString(j, "label");
    facts.programPath = Json::optionalString(j, "programPath");
    if (auto it = j.find("arguments"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw DecodeError("\"arguments\" is not an array");
        for (const json& argument : *it) facts.arguments.push_back(Json::asString(argument, "an argument"));
    }
    facts.runAtLoad = optionalFlag(j, "runAtLoad");
    facts.keepAlive = optionalFlag(j, "keepAlive");
    facts.programExists = optionalFlag(j, "programExists");
    if (auto it = j.find("programSignature"); it != j.end() && !it->is_null()) {
        try {
            facts.programSignature = SignatureInfo::fromJson(*it);
        } catch (const DecodeError& e) {
            throw DecodeError(std::string("programSignature: ") + e.what());
        }
    }
    return facts;
}

json launchItemToJson(const LaunchItemFacts& facts) {
    json j = {{"plistPath", facts.plistPath},
              {"arguments", facts.arguments},
              {"runAtLoad", facts.runAtLoad},
              {"keepAlive", facts.keepAlive},
              {"programExists", facts.programExists}};
    if (facts.label) j["label"] = *facts.label;
    if (facts.programPath) j["programPath"] = *facts.programPath;
    if (facts.programSignature) j["programSignature"] = facts.programSignature->toJson();
    return j;
}

std::string homeFolder() {
    const char* env = std::getenv("HOME");
    return env ? env : "";
}

// The item's property list on disk, its facts gathered as the persistence monitor gathers them.
int runOnPlist(Context& c, const std::optional<std::string>& toolsFolder) {
    std::error_code ec;
    // The item's place decides how it is graded (a user's own launch-agents folder or not), so a
    // path given relative to the working folder is made whole first.
    const std::filesystem::path path = std::filesystem::absolute(c.args[0], ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) throw UsageError("no such property list file: " + c.args[0]);
    const Inspector::Tools tools = toolsFolder ? Inspector::Tools::inFolder(*toolsFolder) : Inspector::Tools{};
    const std::string home = homeFolder();
    const LaunchItemFacts facts = Inspector::launchItemFacts(path, home, tools);
    const Assessment assessment = PersistenceAnalyzer::analyze(facts, home);
    nlohmann::json out = gradedJson(assessment);
    out["facts"] = launchItemToJson(facts);
    printJson(c.out, out);
    return 0;
}

int run(Context& c) {
    const bool fromFacts = takeFlag(c.args, "--facts");
    const auto toolsFolder = takeOption(c.args, "--tools");
    if (!fromFacts) {
        expectPositional(c.args, 1, kUsage);
        return runOnPlist(c, toolsFolder);
    }
    expectPositional(c.args, 0, kUsage);

    LaunchItemFacts facts;
    std::string home;
    try {
        const json j = Json::parse(readAll(c.in));
        facts = launchItemFromJson(j);
        // The home folder that "~" stands for: given beside the facts, else this user's.
        if (auto given = Json::optionalString(j, "home")) {
            home = *given;
        } else {
            home = homeFolder();
        }
    } catch (const DecodeError& e) {
        throw UsageError(std::string("standard input is not a readable launch-item facts object: ") + e.what());
    }
    const Assessment assessment = PersistenceAnalyzer::analyze(facts, home);
    printJson(c.out, gradedJson(assessment));
    return 0;
}

const Registration registration({"launch-item", kUsage,
                                 "grade a launch agent or daemon from its property list, or from its facts (JSON)",
                                 run});

}  // namespace
}  // namespace korvane::check
