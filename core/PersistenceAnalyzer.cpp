#include "core/PersistenceAnalyzer.hpp"

#include <array>

#include "core/CommandAnalyzer.hpp"
#include "core/Path.hpp"
#include "core/StandardFolders.hpp"
#include "core/ThreatIntel.hpp"

namespace korvane::PersistenceAnalyzer {

const std::unordered_set<std::string_view>& interpreters() {
    static const std::unordered_set<std::string_view> set = {"sh",        "bash", "zsh",  "dash", "ksh",  "python",
                                                             "python3",   "osascript", "perl", "ruby", "node", "curl",
                                                             "env",       "php",  "deno", "bun"};
    return set;
}

bool isInterpreter(std::string_view programPath) {
    const std::string name = Text::lowercased(Path::lastComponent(programPath));
    std::string_view stripped = name;
    constexpr std::string_view digitsAndDots = "0123456789.";
    const auto first = stripped.find_first_not_of(digitsAndDots);
    stripped = first == std::string_view::npos ? std::string_view{} : stripped.substr(first);
    const auto last = stripped.find_last_not_of(digitsAndDots);
    stripped = last == std::string_view::npos ? std::string_view{} : stripped.substr(0, last + 1);
    return interpreters().contains(name) || interpreters().contains(stripped);
}

namespace {

constexpr std::array<std::string_view, 8> kTemporaryFolders = {
    "/tmp/", "/private/tmp/", "/var/folders/", "/private/var/folders/",
    "/Users/Shared/", "/Downloads/", "/Library/Caches/", "/.Trash/"};

constexpr std::array<std::string_view, 4> kHomebrewPrefixes = {"/opt/homebrew/", "/usr/local/Cellar/",
                                                               "/usr/local/opt/", "/usr/local/bin/"};

constexpr std::string_view kGoogleTeamID = "EQHXZ8M8AV";

// "~" and "~/…" stand for the user's home folder; any other path is returned as written.
std::string expandingTilde(std::string_view path, std::string_view home) {
    if (path == "~" || Text::startsWith(path, "~/")) return std::string(home) + std::string(path.substr(1));
    return std::string(path);
}

bool startsWithAny(std::string_view text, const auto& prefixes) {
    for (std::string_view prefix : prefixes)
        if (Text::startsWith(text, prefix)) return true;
    return false;
}

bool containsAny(std::string_view text, const auto& parts) {
    for (std::string_view part : parts)
        if (Text::contains(text, part)) return true;
    return false;
}

bool signedByGoogle(const std::optional<SignatureInfo>& signature) {
    if (!signature) return false;
    return signature->teamID == kGoogleTeamID ||
           (signature->authority && Text::contains(*signature->authority, "Google LLC"));
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) text += ' ';
        text += parts[i];
    }
    return text;
}

// Exactly one of: Homebrew service, script at login, the signature's verdict, a missing program.
void gradeProgram(Assessment& result, const LaunchItemFacts& facts, std::string_view label,
                  std::string_view programPath) {
    const std::string program(programPath);
    if (startsWithAny(programPath, kHomebrewPrefixes) && Text::startsWith(label, "homebrew.")) {
        result.add(Signal(Severity::info, "Homebrew service", program));
        return;
    }
    if (!programPath.empty() && isInterpreter(programPath)) {
        const std::string command = joined(facts.arguments);
        const Assessment verdict = CommandAnalyzer::analyze(command);
        if (verdict.severity() != Severity::danger) {
            result.add(Signal(Severity::caution, "Runs a script at login",
                              "It starts " + std::string(Path::lastComponent(programPath)) +
                                  " with: " + std::string(Text::prefix(command, 180))));
        } else {
            for (const Signal& warning : verdict.warnings()) result.add(warning.prefixed("Command"));
        }
        return;
    }
    if (const auto& signature = facts.programSignature) {
        if (!(signature->isSigned && !signature->isAdHoc)) {
            result.add(Signal(facts.keepAlive ? Severity::danger : Severity::caution,
                              "Program is not signed by a developer",
                              program + " has no developer signature. Legitimate background helpers are signed."));
        } else if (signature->gatekeeperAccepted != false) {
            const std::string signer = signature->developerName().value_or(signature->teamID.value_or("a developer"));
            result.add(Signal(Severity::info, "Signed by " + signer, program));
        } else {
            result.add(Signal(Severity::caution, "Program is not notarized",
                              program + " would be blocked by Gatekeeper if opened."));
        }
        return;
    }
    if (!programPath.empty() && !facts.programExists)
        result.add(Signal(Severity::info, "Program no longer exists",
                          program + " is missing. The item is probably left over from an uninstalled app."));
}

}  // namespace

Assessment analyze(const LaunchItemFacts& facts, std::string_view home) {
    Assessment result;
    const std::string label = facts.label.value_or("");
    const std::string programPath = facts.programPath.value_or("");
    const std::string lowerLabel = Text::lowercased(label);

    std::vector<std::string_view> candidates;
    auto consider = [&candidates](std::string_view path) {
        if (Text::startsWith(path, "/") || Text::startsWith(path, "~")) candidates.push_back(path);
    };
    consider(programPath);
    for (const std::string& argument : facts.arguments) consider(argument);

    const ThreatIntel& intel = ThreatIntel::shared();
    if (intel.isMalwareLabel(label))
        result.add(Signal(Severity::danger, "Label used by active malware",
                          label + " is on the Korvane threat list. Remove it and run the incident check."));

    for (std::string_view path : candidates) {
        if (auto entry = intel.malwarePath(expandingTilde(path, home), home)) {
            result.add(Signal(Severity::danger, "Runs from a known malware location",
                              *entry + " is on the Korvane threat list."));
            break;
        }
    }

    if ((Text::startsWith(lowerLabel, "com.google.keystone") || Text::startsWith(lowerLabel, "com.google.gcmd")) &&
        !signedByGoogle(facts.programSignature))
        result.add(Signal(Severity::danger, "Pretends to be the Google updater",
                          "Items named " + label +
                              " must be signed by Google. This one is not. MacSync malware installs itself under "
                              "exactly this name."));

    if (Text::startsWith(lowerLabel, "com.apple."))
        result.add(Signal(facts.isUserDomain() ? Severity::danger : Severity::caution, "Pretends to be part of macOS",
                          "Apple does not install background items named " + label +
                              " in this folder. Malware uses Apple names to blend in."));

    for (std::string_view path : candidates) {
        if (!containsAny(path, kTemporaryFolders)) continue;
        result.add(Signal(Severity::danger, "Runs from a temporary or shared folder",
                          std::string(path) +
                              " is a place where malware is dropped. Real apps run from /Applications or their own "
                              "support folder."));
        break;
    }

    for (std::string_view path : candidates) {
        if (!StandardFolders::isHidden(path, home)) continue;
        result.add(Signal(Severity::danger, "Runs from a hidden folder", std::string(path) + " is hidden from Finder on purpose."));
        break;
    }

    gradeProgram(result, facts, label, programPath);

    if (facts.keepAlive)
        result.add(Signal(Severity::info, "Restarts itself when stopped", ""));
    else if (facts.runAtLoad)
        result.add(Signal(Severity::info, "Starts at every login", ""));
    return result;
}

}  // namespace korvane::PersistenceAnalyzer
