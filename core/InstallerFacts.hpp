// What a Linux installer, launcher or program says about itself, read without running it: a
// package's control fields and maintainer scripts, a launcher's command, a desktop entry's name, a
// Flatpak reference's sources. Gathered by the file inspector, graded by the download analyzer.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct InstallerFacts {
    // A command text the analyzer reads: a maintainer script, a launcher's Exec line, the start of a
    // shell installer. name says which ("postinst", "Exec", the file's name).
    struct Script {
        std::string name;
        std::string text;
        bool operator==(const Script&) const = default;
    };

    // One of the kind names below; decides how the download analyzer grades the file.
    std::string kind;
    std::optional<std::string> packageName;  // a package's own name (Debian "Package", RPM name)
    std::optional<std::string> maintainer;   // Debian "Maintainer", RPM "Vendor"/"Packager"
    std::optional<std::string> homepage;
    std::optional<std::string> version;
    std::optional<std::string> displayName;  // a desktop entry's Name (launcher, AppImage), a reference's Title
    std::vector<Script> scripts;
    std::vector<std::string> links;          // addresses the file installs from (Flatpak Url, RuntimeRepo)

    // Kind names.
    static constexpr std::string_view debian = "deb";
    static constexpr std::string_view rpm = "rpm";
    static constexpr std::string_view appImage = "appimage";
    static constexpr std::string_view elf = "elf";
    static constexpr std::string_view shellInstaller = "shell";
    static constexpr std::string_view launcher = "desktop";
    static constexpr std::string_view flatpak = "flatpak";

    // How many bytes of a script are kept: enough for any real installer's logic, bounded for the
    // analyzer and the facts file.
    static constexpr std::size_t scriptLimit = 64 * 1024;

    bool operator==(const InstallerFacts&) const = default;

    // Keys are the field names; optional fields are omitted when absent, empty lists too.
    nlohmann::json toJson() const;
    // kind required; the rest optional; a wrong type is a DecodeError.
    static InstallerFacts fromJson(const nlohmann::json& j);
};

}  // namespace korvane
