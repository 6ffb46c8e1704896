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
    // Keys in the verdict's own order, which reads better than the alphabetical one.
    nlohmann::ordered_json out;
    out["url"] = verdict.url;
    out["host"] = verdict.host;
    out["registrableDomain"] = verdict.registrableDomain;
    out["assessment"] = toJson(verdict.assessment);
    out["severity"] = severity::rawValue(verdict.severity());
    out["isMeetingRelated"] = verdict.isMeetingRelated;
    out["isVerifiedOfficial"] = verdict.isVerifiedOfficial;
    out["brand"] = verdict.brand ? nlohmann::ordered_json(*verdict.brand) : nlohmann::ordered_json(nullptr);
    c.out << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

const Registration registration({"link", kUsage, "grade one web link (meeting invitations, look-alikes …)", run});

}  // namespace
}  // namespace korvane::check
