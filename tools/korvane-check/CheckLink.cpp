// korvane-check link: the verdict of the link analyzer on one link.
#include <nlohmann/json.hpp>

#include "core/LinkAnalyzer.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "link TEXT";

int run(Context& c) {
    expectPositional(c.args, 1, kUsage);
    const LinkVerdict verdict = LinkAnalyzer::analyze(c.args.front());
    printJson(c.out, {{"url", verdict.url},
                      {"host", verdict.host},
                      {"registrableDomain", verdict.registrableDomain},
                      {"assessment", toJson(verdict.assessment)},
                      {"severity", severity::rawValue(verdict.severity())},
                      {"isMeetingRelated", verdict.isMeetingRelated},
                      {"isVerifiedOfficial", verdict.isVerifiedOfficial},
                      {"brand", verdict.brand ? nlohmann::json(*verdict.brand) : nlohmann::json(nullptr)}});
    return 0;
}

const Registration registration({"link", kUsage, "grade one web link (meeting invitations, look-alikes …)", run});

}  // namespace
}  // namespace korvane::check
