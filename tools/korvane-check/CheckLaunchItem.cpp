// korvane-check launch-item --facts: the persistence analyzer's verdict on one background item
// whose facts arrive as JSON on standard input.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/Json.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "launch-item --facts < FACTS.json";

bool optionalFlag(const json& j, std::string_view key) { return Json::optionalBool(j, key).value_or(false); }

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

int run(Context& c) {
    const bool fromFacts = takeFlag(c.args, "--facts");
    expectPositional(c.args, 0, kUsage);
    if (!fromFacts) throw UsageError("launch-item reads facts as JSON on standard input: pass --facts\nusage: korvane-check " + std::string(kUsage));

    LaunchItemFacts facts;
    std::string home;
    try {
        const json j = Json::parse(readAll(c.in));
        facts = launchItemFromJson(j);
        // The home folder that "~" stands for: given beside the facts, else this user's.
        if (auto given = Json::optionalString(j, "home")) {
            home = *given;
        } else if (const char* env = std::getenv("HOME")) {
            home = env;
        }
    } catch (const DecodeError& e) {
        throw UsageError(std::string("standard input is not a readable launch-item facts object: ") + e.what());
    }
    const Assessment assessment = PersistenceAnalyzer::analyze(facts, home);
    printJson(c.out, {{"assessment", toJson(assessment)}, {"severity", severity::rawValue(assessment.severity())}});
    return 0;
}

const Registration registration({"launch-item", kUsage, "grade a launch agent or daemon from its facts (JSON on standard input)", run});

}  // namespace
}  // namespace korvane::check
