// The file inspector's readers of Linux installers, one per kind of file, behind
// Inspector::installerFacts. Each reads without running anything the file contains.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/System/Inspector.hpp"
#include "core/InstallerFacts.hpp"

namespace korvane::Inspector::Installers {

// A Debian package's control fields and maintainer scripts, through dpkg-deb; nothing when it does
// not read as a package.
std::optional<InstallerFacts> debian(const std::filesystem::path& file, const Tools& tools);
// An RPM package through rpm when it is installed, else the name in the package's lead.
std::optional<InstallerFacts> rpm(const std::filesystem::path& file, const Tools& tools);
// A program: an AppImage or another ELF executable. Nothing when the file is neither.
std::optional<InstallerFacts> program(const std::filesystem::path& file);
// A shell installer (.run, .bin that is not a program, anything starting "#!"): its first
// InstallerFacts::scriptLimit bytes as one script named after the file.
std::optional<InstallerFacts> shellInstaller(const std::filesystem::path& file);
// A desktop entry: its Name and its Exec line.
std::optional<InstallerFacts> launcher(const std::filesystem::path& file);
// A .flatpakref or .flatpakrepo: its title, name, homepage and the sources it installs from.
std::optional<InstallerFacts> flatpak(const std::filesystem::path& file);

// The first bytes of the file (at most limit); empty when it cannot be read.
std::string head(const std::filesystem::path& file, std::size_t limit);
// Text for the command analyzer: cut at the first NUL byte (where a payload begins), invalid UTF-8
// replaced, at most InstallerFacts::scriptLimit bytes.
std::string scriptText(std::string_view bytes);
// The keys of one group ("[Desktop Entry]") of a key file, later duplicates ignored; localized
// keys ("Name[de]") keep their brackets.
std::map<std::string, std::string> keyFileGroup(std::string_view text, std::string_view group);

}  // namespace korvane::Inspector::Installers
