#include "core/InstallerFacts.hpp"

#include "core/Json.hpp"

namespace korvane {

json InstallerFacts::toJson() const {
    json j = json::object();
    j["kind"] = kind;
    auto put = [&j](const char* key, const std::optional<std::string>& value) {
        if (value) j[key] = *value;
    };
    put("packageName", packageName);
    put("maintainer", maintainer);
    put("homepage", homepage);
    put("version", version);
    put("displayName", displayName);
    if (!scripts.empty()) {
        json list = json::array();
        for (const Script& script : scripts) list.push_back({{"name", script.name}, {"text", script.text}});
        j["scripts"] = std::move(list);
    }
    if (!links.empty()) j["links"] = links;
    return j;
}

InstallerFacts InstallerFacts::fromJson(const json& j) {
    Json::requireObject(j, "installer");
    InstallerFacts facts;
    facts.kind = Json::requireString(j, "kind");
    facts.packageName = Json::optionalString(j, "packageName");
    facts.maintainer = Json::optionalString(j, "maintainer");
    facts.homepage = Json::optionalString(j, "homepage");
    facts.version = Json::optionalString(j, "version");
    facts.displayName = Json::optionalString(j, "displayName");
    if (auto it = j.find("scripts"); it != j.end() && !it->is_null()) {
        for (const json& script : Json::requireArray(*it, "scripts")) {
            Json::requireObject(script, "a script");
            facts.scripts.push_back({Json::requireString(script, "name"), Json::requireString(script, "text")});
        }
    }
    if (auto it = j.find("links"); it != j.end() && !it->is_null()) {
        for (const json& link : Json::requireArray(*it, "links")) facts.links.push_back(Json::asString(link, "a link"));
    }
    return facts;
}

}  // namespace korvane
