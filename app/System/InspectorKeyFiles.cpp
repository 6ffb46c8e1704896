// Key files that install or run something: desktop entries (their Exec line) and Flatpak
// references (the repositories they add).
#include "app/System/InspectorInstallers.hpp"

namespace korvane::Inspector::Installers {

namespace {

// Desktop entries and references are small; anything past this is not a real one.
constexpr std::size_t kKeyFileLimit = 256 * 1024;

std::optional<std::string> value(const std::map<std::string, std::string>& keys, const std::string& key) {
    const auto it = keys.find(key);
    if (it == keys.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<InstallerFacts> launcher(const std::filesystem::path& file) {
    const auto keys = keyFileGroup(scriptText(head(file, kKeyFileLimit)), "Desktop Entry");
    InstallerFacts facts;
    facts.kind = std::string(InstallerFacts::launcher);
    facts.displayName = value(keys, "Name");
    if (auto exec = value(keys, "Exec")) facts.scripts.push_back({"Exec", *exec});
    return facts;
}

std::optional<InstallerFacts> flatpak(const std::filesystem::path& file) {
    const std::string text = scriptText(head(file, kKeyFileLimit));
    auto keys = keyFileGroup(text, "Flatpak Ref");
    if (keys.empty()) keys = keyFileGroup(text, "Flatpak Repo");
    if (keys.empty()) return std::nullopt;
    InstallerFacts facts;
    facts.kind = std::string(InstallerFacts::flatpak);
    facts.displayName = value(keys, "Title");
    facts.packageName = value(keys, "Name");
    facts.homepage = value(keys, "Homepage");
    for (const char* key : {"Url", "RuntimeRepo"})
        if (auto link = value(keys, key)) facts.links.push_back(*link);
    return facts;
}

}  // namespace korvane::Inspector::Installers
