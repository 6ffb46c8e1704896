// korvane-check threat-list: the installed threat list and the answers of its index.
#include <nlohmann/json.hpp>

#include "core/ThreatIntel.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

nlohmann::json optionalText(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

int run(Context& c) {
    auto domain = takeOption(c.args, "--domain");
    auto registrable = takeOption(c.args, "--registrable");
    auto address = takeOption(c.args, "--address");
    auto hash = takeOption(c.args, "--hash");
    auto label = takeOption(c.args, "--label");
    auto app = takeOption(c.args, "--app-name");
    expectPositional(c.args, 0, "threat-list [--domain HOST [--registrable DOMAIN]] [--address A] [--hash H] [--label L] [--app-name NAME]");

    const ThreatIntel& intel = ThreatIntel::shared();
    const ThreatList list = intel.current();
    nlohmann::json out = {{"version", list.version},
                          {"published", list.published.internetDateTime()},
                          {"isEmpty", intel.isEmpty()}};
    nlohmann::json answers = nlohmann::json::object();
    if (domain) {
        auto match = intel.domainMatch(*domain, registrable.value_or(*domain));
        answers["domain"] = {{"hit", match.hit}, {"brand", optionalText(match.brand)}};
    }
    if (address) answers["address"] = optionalText(intel.maliciousAddress(*address));
    if (hash) answers["hash"] = intel.isKnownHash(*hash);
    if (label) answers["label"] = intel.isMalwareLabel(*label);
    if (app) answers["appName"] = optionalText(intel.fakeAppName(*app));
    if (!answers.empty()) out["answers"] = answers;
    printJson(c.out, out);
    return 0;
}

const Registration registration({"threat-list", "threat-list [--domain HOST] [--address A] …",
                                  "the installed list and the index's answers", run});

}  // namespace
}  // namespace korvane::check
