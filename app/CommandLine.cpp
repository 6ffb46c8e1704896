/*
 * Carries out the options handled before the application starts. parse picks the first recognised
 * flag, and the print functions write the help and version texts. resetTargets names the three
 * places of the user's data as this session places them. reset keeps those that exist, lists them,
 * asks for confirmation when told to, and then removes each one while reporting any failure.
 */
#include "app/CommandLine.hpp"

#include <istream>
#include <ostream>
#include <system_error>

#include "KorvaneBuildInfo.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Model/Settings.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane::CommandLine {

// Arguments are checked in order and the first recognised one wins: {"--reset", "--help"} gives
// reset. Anything unknown is skipped, so {"-platform", "xcb"} gives run.
Action parse(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return Action::help;
        if (argument == "--version") return Action::version;
        if (argument == "--reset") return Action::reset;
    }
    return Action::run;
}

void printHelp(std::ostream& out) {
    out << "usage: korvane [--help | --version | --reset]\n\n"
           "Korvane guards a crypto holder's desktop from the tray: pasted commands, swapped wallet\n"
           "addresses, recovery phrases on the clipboard, fake installers, startup changes.\n"
           "Started without options it runs in the tray (a second start shows the running one's menu).\n\n"
           "  -h, --help   show this help and exit\n"
           "  --version    print the version and exit\n"
           "  --reset      remove Korvane's settings, state and autostart entry (says what first)\n\n"
           "See korvane(1) for files and environment variables.\n";
}

void printVersion(std::ostream& out) { out << "korvane " << BuildInfo::version << '\n'; }

std::vector<ResetTarget> resetTargets() {
    // The settings folder is taken as the parent of the settings storage's file; the state folder
    // is "Korvane" under the application-support folder.
    const auto settingsFile = std::filesystem::path(Settings::userStorage()->fileName().toStdString());
    return {
        {"settings", settingsFile.parent_path()},
        {"state (alert log, trusted addresses, baselines, threat list)",
         Platform::folders().applicationSupport() / "Korvane"},
        {"launch at login (autostart entry)", Platform::loginItemEntry()},
    };
}

int reset(const std::vector<ResetTarget>& targets, bool confirm, std::istream& in, std::ostream& out,
          std::ostream& err) {
    std::vector<const ResetTarget*> present;
    for (const ResetTarget& target : targets) {
        std::error_code ec;
        // symlink_status counts a dangling symlink as present and does not follow it, so
        // remove_all deletes the link and not its target. A status error leaves the target out.
        if (std::filesystem::symlink_status(target.path, ec).type() != std::filesystem::file_type::not_found && !ec)
            present.push_back(&target);
    }
    if (present.empty()) {
        out << "Nothing to remove: Korvane has no settings, state or autostart entry here.\n";
        return 0;
    }
    out << "This removes Korvane's own data for this user:\n";
    for (const ResetTarget* target : present) out << "  " << target->what << ": " << target->path.string() << '\n';
    if (confirm) {
        out << "Remove them? [y/N] " << std::flush;
        std::string answer;
        // Only "y", "Y" or "yes" go ahead. End of input, an empty line or "Yes" declines,
        // returning 1 with nothing removed.
        if (!std::getline(in, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
            out << "Nothing removed.\n";
            return 1;
        }
    }
    int status = 0;
    for (const ResetTarget* target : present) {
        std::error_code ec;
        // A failure on one target is reported and the loop goes on with the others; any single
        // failure makes the result 1.
        std::filesystem::remove_all(target->path, ec);
        if (ec) {
            err << "korvane: cannot remove " << target->path.string() << ": " << ec.message() << '\n';
            status = 1;
        }
    }
    out << (status == 0 ? "Removed.\n" : "Some of it could not be removed.\n");
    return status;
}

}  // namespace korvane::CommandLine
