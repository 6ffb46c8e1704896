// korvane's own command-line options, read before the application starts: --help and --version
// answer at once (no display needed); --reset removes the user's Korvane settings, state and
// autostart entry. Every other argument is left to Qt, which takes its own (-platform, -style …);
// what Qt leaves over is an unknown option.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::CommandLine {

enum class Action { run, help, version, reset };

// The first of our options in the arguments (argv[0] excluded); run when there is none.
Action parse(const std::vector<std::string>& arguments);

void printHelp(std::ostream& out);
void printVersion(std::ostream& out);

// What --reset removes: one place of the user's Korvane data.
struct ResetTarget {
    std::string what;  // "settings", "state (findings, trusted addresses, baselines, threat list)" …
    std::filesystem::path path;
};

// The settings folder, the state folder and the autostart entry, as this session's environment
// places them.
std::vector<ResetTarget> resetTargets();

// Lists the targets that exist, asks for a yes when `confirm` is set (an interactive terminal),
// then removes them. 0 when everything listed is gone (or nothing was there), 1 when the user
// declined or a removal failed (named on err).
int reset(const std::vector<ResetTarget>& targets, bool confirm, std::istream& in, std::ostream& out,
          std::ostream& err);

}  // namespace korvane::CommandLine
