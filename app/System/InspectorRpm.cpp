// RPM packages: name, version, vendor and scriptlets through rpm when it is installed; otherwise
// only the name in the package's lead (its first 96 bytes).
#include <unistd.h>

#include "app/System/InspectorInstallers.hpp"
#include "app/System/Shell.hpp"
#include "core/Core.hpp"

namespace korvane::Inspector::Installers {

namespace {

std::optional<std::string> nonEmpty(std::string_view text) {
    text = Text::trimmed(text);
    if (text.empty() || text == "(none)") return std::nullopt;
    return std::string(text);
}

// The lead: magic ED AB EE DB, version, type and architecture, then the name (66 bytes, NUL ended).
std::optional<std::string> leadName(const std::filesystem::path& file) {
    const std::string lead = head(file, 96);
    if (lead.size() < 96 || lead.compare(0, 4, "\xed\xab\xee\xdb") != 0) return std::nullopt;
    std::string_view name = std::string_view(lead).substr(10, 66);
    name = name.substr(0, name.find('\0'));
    return nonEmpty(Text::validUTF8(name));
}

// rpm --scripts prints each scriptlet under a line "<name> scriptlet (using <interpreter>):".
std::vector<InstallerFacts::Script> scriptlets(std::string_view text) {
    std::vector<InstallerFacts::Script> scripts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (const std::size_t at = line.find(" scriptlet"); at != std::string_view::npos && line.back() == ':') {
            scripts.push_back({std::string(line.substr(0, at)), {}});
        } else if (!scripts.empty()) {
            scripts.back().text.append(line).append("\n");
        }
    }
    for (auto& script : scripts) script.text = scriptText(script.text);
    return scripts;
}

}  // namespace

std::optional<InstallerFacts> rpm(const std::filesystem::path& file, const Tools& tools) {
    InstallerFacts facts;
    facts.kind = std::string(InstallerFacts::rpm);
    if (::access(tools.rpm.c_str(), X_OK) != 0) {
        facts.packageName = leadName(file);
        if (!facts.packageName) return std::nullopt;
        return facts;
    }
    const Shell::Result header =
        Shell::run(tools.rpm, {"-qp", "--nosignature", "--nodigest", "--queryformat",
                               "%{NAME}\\n%{VERSION}-%{RELEASE}\\n%{VENDOR}\\n%{URL}\\n", file.string()},
                   std::nullopt, tools.dpkgTimeout);
    if (header.status != 0) return std::nullopt;
    const std::string text = Text::validUTF8(header.stdout);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size() && lines.size() < 4;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    lines.resize(4);
    facts.packageName = nonEmpty(lines[0]);
    facts.version = nonEmpty(lines[1]);
    facts.maintainer = nonEmpty(lines[2]);
    facts.homepage = nonEmpty(lines[3]);
    const Shell::Result scripts = Shell::run(tools.rpm, {"-qp", "--nosignature", "--nodigest", "--scripts", file.string()},
                                             std::nullopt, tools.dpkgTimeout);
    if (scripts.status == 0) facts.scripts = scriptlets(Text::validUTF8(scripts.stdout));
    return facts;
}

}  // namespace korvane::Inspector::Installers
