// Inspector::installerFacts: picks the reader for the kind of file, and the helpers they share.
#include "app/System/InspectorInstallers.hpp"

#include "app/Platform/Platform.hpp"
#include "core/Core.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/Path.hpp"

namespace korvane::Inspector {
namespace fs = std::filesystem;

namespace Installers {

std::string head(const fs::path& file, std::size_t limit) {
    return Platform::readRegularFileHead(file, limit).value_or(std::string());
}

std::string scriptText(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    return Text::validUTF8(bytes.substr(0, InstallerFacts::scriptLimit));
}

std::map<std::string, std::string> keyFileGroup(std::string_view text, std::string_view group) {
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Text::trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        keys.emplace(std::string(Text::trimmed(line.substr(0, equals))),
                     std::string(Text::trimmed(line.substr(equals + 1))));
    }
    return keys;
}

}  // namespace Installers

std::optional<InstallerFacts> installerFacts(const fs::path& file, const Tools& tools) {
    const std::string ext = Text::lowercased(Path::extension(file.string()));
    if (ext == "deb") return Installers::debian(file, tools);
    if (ext == "rpm") return Installers::rpm(file, tools);
    if (ext == "desktop") return Installers::launcher(file);
    if (ext == "flatpakref" || ext == "flatpakrepo") return Installers::flatpak(file);
    // A file of another watched kind (a script, an archive) keeps the grading of its kind.
    const bool installerName = ext == "appimage" || ext == "run" || ext == "bin";
    if (!installerName && DownloadAnalyzer::watchedExtensions().contains(ext)) return std::nullopt;
    // What an installer or unnamed program runs as is decided by its first bytes, whatever its name
    // says: an ".AppImage" that is really a shell script is read as one.
    if (auto program = Installers::program(file)) return program;
    if (ext == "run" || ext == "bin" || (ext == "appimage" && Installers::head(file, 2) == "#!"))
        return Installers::shellInstaller(file);
    return std::nullopt;
}

bool isProgram(const fs::path& file) { return Installers::head(file, 4) == "\x7f" "ELF"; }

}  // namespace korvane::Inspector
