// Programs: ELF executables and AppImages (an ELF runtime followed by a squashfs image). Nothing
// is run or mounted; the kind comes from the first bytes.
#include "app/System/InspectorInstallers.hpp"

namespace korvane::Inspector::Installers {

std::optional<InstallerFacts> program(const std::filesystem::path& file) {
    // e_ident: "\x7fELF", then class, data, version, OS ABI, ABI version; AppImages put "AI" and
    // their type (1 or 2) in the padding that follows, at offset 8.
    const std::string ident = head(file, 16);
    if (ident.size() < 16 || ident.compare(0, 4, "\x7f" "ELF") != 0) return std::nullopt;
    InstallerFacts facts;
    const bool appImage = ident.compare(8, 2, "AI") == 0 && (ident[10] == 1 || ident[10] == 2);
    facts.kind = std::string(appImage ? InstallerFacts::appImage : InstallerFacts::elf);
    return facts;
}

std::optional<InstallerFacts> shellInstaller(const std::filesystem::path& file) {
    InstallerFacts facts;
    facts.kind = std::string(InstallerFacts::shellInstaller);
    const std::string text = scriptText(head(file, InstallerFacts::scriptLimit));
    if (!text.empty()) facts.scripts.push_back({file.filename().string(), text});
    return facts;
}

}  // namespace korvane::Inspector::Installers
