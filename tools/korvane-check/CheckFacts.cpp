// korvane-check facts: the download analyzer's verdict on facts given as JSON on standard input.
#include <nlohmann/json.hpp>

#include "core/DownloadAnalyzer.hpp"
#include "core/Json.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "facts < FACTS.json";

int run(Context& c) {
    expectPositional(c.args, 0, kUsage);
    DownloadFacts facts;
    try {
        facts = DownloadFacts::fromJson(Json::parse(readAll(c.in)));
    } catch (const DecodeError& e) {
        throw UsageError(std::string("standard input is not a readable file-facts object: ") + e.what());
    }
    const Assessment assessment = DownloadAnalyzer::analyze(facts);
    printJson(c.out, gradedJson(assessment));
    return 0;
}

const Registration registration({"facts", kUsage, "grade a downloaded file's facts (JSON on standard input)", run});

}  // namespace
}  // namespace korvane::check
