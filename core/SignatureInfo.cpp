#include "core/SignatureInfo.hpp"

#include <nlohmann/json.hpp>

#include "core/Json.hpp"

namespace korvane {

namespace {

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> SignatureInfo::developerName() const {
    if (!authority) return std::nullopt;
    std::string_view name = *authority;
    if (auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
    if (auto paren = name.rfind('('); paren != std::string_view::npos) name = name.substr(0, paren);
    name = trimSpacesAndTabs(name);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

json SignatureInfo::toJson() const {
    json j = json::object();
    j["isSigned"] = isSigned;
    j["isAdHoc"] = isAdHoc;
    if (gatekeeperAccepted) j["gatekeeperAccepted"] = *gatekeeperAccepted;
    if (notarized) j["notarized"] = *notarized;
    if (teamID) j["teamID"] = *teamID;
    if (authority) j["authority"] = *authority;
    if (identifier) j["identifier"] = *identifier;
    return j;
}

SignatureInfo SignatureInfo::fromJson(const json& j) {
    Json::requireObject(j, "signature");
    SignatureInfo s;
    s.isSigned = Json::requireBool(j, "isSigned");
    s.isAdHoc = Json::requireBool(j, "isAdHoc");
    s.gatekeeperAccepted = Json::optionalBool(j, "gatekeeperAccepted");
    s.notarized = Json::optionalBool(j, "notarized");
    s.teamID = Json::optionalString(j, "teamID");
    s.authority = Json::optionalString(j, "authority");
    s.identifier = Json::optionalString(j, "identifier");
    return s;
}

}  // namespace korvane

std::size_t std::hash<korvane::SignatureInfo>::operator()(const korvane::SignatureInfo& s) const noexcept {
    std::size_t h = 0;
    auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto optionalBool = [](const std::optional<bool>& b) -> std::size_t { return b ? (*b ? 2 : 1) : 0; };
    auto optionalText = [](const std::optional<std::string>& t) -> std::size_t {
        return t ? std::hash<std::string>{}(*t) + 1 : 0;
    };
    mix(s.isSigned);
    mix(s.isAdHoc);
    mix(optionalBool(s.gatekeeperAccepted));
    mix(optionalBool(s.notarized));
    mix(optionalText(s.teamID));
    mix(optionalText(s.authority));
    mix(optionalText(s.identifier));
    return h;
}
