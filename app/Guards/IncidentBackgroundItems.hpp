// The background items the incident check lists: the launch folders, the user's XDG autostart
// entries and systemd user units, graded as launch items; and stopping one of the user's own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/LaunchItemFacts.hpp"

namespace korvane::IncidentBackgroundItems {

// A folder of background items and the file name extensions (without the dot, case-sensitive)
// that are items in it.
struct Folder {
    std::filesystem::path path;
    std::vector<std::string> extensions;
};

// In order: ~/Library/LaunchAgents, /Library/LaunchAgents, /Library/LaunchDaemons (below
// `root`), ~/.config/autostart (*.desktop), ~/.config/systemd/user (*.service, *.timer).
std::vector<Folder> folders(const std::filesystem::path& home, const std::filesystem::path& root);

// The start-up files, relative to home: ".zshrc", ".zprofile", ".zshenv", ".zlogin", ".bashrc",
// ".bash_profile", ".profile", ".config/fish/config.fish", ".gitconfig", ".hushlogin".
std::vector<std::filesystem::path> profileFiles(const std::filesystem::path& home);

// The facts of one item: a property list as the file inspector reads it; an autostart entry's
// "Exec" or a unit's "ExecStart" as its program and arguments (both run at login; a unit that
// restarts always is kept alive).
LaunchItemFacts facts(const std::filesystem::path& item, std::string_view home);

// The program and arguments of a command line as desktop entries and units write it: words split
// at blanks, double quotes group, a backslash escapes the next character; desktop field codes
// ("%f", "%U" …) dropped.
std::vector<std::string> commandWords(std::string_view line);

// Stops the item and moves it to the Trash: "launchctl bootout" for a property list, "systemctl
// --user disable --now" for a unit; a failure of either step is ignored.
void stopAndRemove(const std::filesystem::path& item);

}  // namespace korvane::IncidentBackgroundItems
