// The Linux desktop's own ways for a program to start at login: XDG autostart entries
// (~/.config/autostart/*.desktop) and systemd user units (~/.config/systemd/user/*.service,
// *.timer). Read here into the same facts a launch property list gives, so the persistence
// analyzer grades them with its rules. Pure: text in, facts out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LaunchItemFacts.hpp"

namespace korvane::AutostartEntry {

enum class Kind { desktopEntry, systemdUnit };

// By file name: ".desktop" is a desktop entry, ".service" and ".timer" are systemd units
// (case-sensitive, as the desktop and systemd read them); anything else is neither.
std::optional<Kind> kindOf(std::string_view path);

// A command line split into words; the first word is the program.
struct Command {
    std::vector<std::string> words;
    bool operator==(const Command&) const = default;
};

// An `Exec=` value as the desktop-entry rules split it: value escapes (\s \n \t \r \\) first,
// then words at blanks, double quotes group (inside them \" \` \$ \\ stand for the character),
// field codes such as %f and %U dropped, "%%" read as "%". Nothing for an empty command or an
// unclosed quote, which the desktop refuses to run.
std::optional<Command> splitDesktopExec(std::string_view value);

// An `ExecStart=` value as systemd splits it: the prefixes "@-:+!" before the program are
// dropped (with "@" the second word is only the process's name and is dropped too), words at
// blanks, double and single quotes group, C escapes inside and outside them, "%%" reads as "%"
// and "%h" as "~" (the home folder). Nothing for an empty command or an unclosed quote.
std::optional<Command> splitSystemdExec(std::string_view value);

// The facts of one entry at `path` with content `text`: label = file name without its extension;
// program and arguments from the first command of `Exec=` ([Desktop Entry]) or the `ExecStart=`
// in effect ([Service]; an empty `ExecStart=` clears those before it); runAtLoad unless the entry
// says `Hidden=true` or `X-GNOME-Autostart-enabled=false`; keepAlive for a service whose
// `Restart=` is set to anything but "no". programExists and programSignature are the caller's.
LaunchItemFacts facts(std::string_view text, Kind kind, std::string path);

// The unit a timer starts: its `Unit=` of [Timer], else the timer's name with ".service".
std::string timerUnit(std::string_view text, std::string_view timerFileName);

}  // namespace korvane::AutostartEntry
