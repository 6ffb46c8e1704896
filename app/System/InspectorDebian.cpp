// Debian packages: control fields and maintainer scripts, read with dpkg-deb (nothing is unpacked
// to disk and nothing in the package runs).
#include "app/System/InspectorInstallers.hpp"
#include "app/System/Shell.hpp"
#include "core/Core.hpp"

namespace korvane::Inspector::Installers {

namespace {

// "Key: value" lines of dpkg-deb --field; continuation lines (starting with a blank) are skipped.
std::optional<std::string> field(std::string_view control, std::string_view key) {
    std::size_t start = 0;
    while (start < control.size()) {
        std::size_t end = control.find('\n', start);
        if (end == std::string_view::npos) end = control.size();
        const std::string_view line = control.substr(start, end - start);
        start = end + 1;
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
            const std::string_view value = Text::trimmed(line.substr(key.size() + 1));
            if (!value.empty()) return std::string(value);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<InstallerFacts> debian(const std::filesystem::path& file, const Tools& tools) {
    const Shell::Result control = Shell::run(tools.dpkgDeb, {"--field", file.string()}, std::nullopt, tools.dpkgTimeout);
    if (control.status != 0) return std::nullopt;
    const std::string fields = Text::validUTF8(control.stdout);
    InstallerFacts facts;
    facts.kind = std::string(InstallerFacts::debian);
    facts.packageName = field(fields, "Package");
    facts.maintainer = field(fields, "Maintainer");
    facts.homepage = field(fields, "Homepage");
    facts.version = field(fields, "Version");
    // Each script the package manager runs as root while installing or removing it.
    for (const char* name : {"preinst", "postinst", "prerm", "postrm"}) {
        const Shell::Result script =
            Shell::run(tools.dpkgDeb, {"--info", file.string(), name}, std::nullopt, tools.dpkgTimeout);
        if (script.status == 0 && !script.stdout.empty()) facts.scripts.push_back({name, scriptText(script.stdout)});
    }
    return facts;
}

}  // namespace korvane::Inspector::Installers
