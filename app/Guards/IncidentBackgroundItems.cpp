#include "app/Guards/IncidentBackgroundItems.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/Platform/Platform.hpp"
#include "app/System/Inspector.hpp"
#include "app/System/Shell.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/PlistValue.hpp"

namespace fs = std::filesystem;

namespace korvane::IncidentBackgroundItems {

namespace {

constexpr std::uintmax_t kMaxEntryBytes = 1 << 20;

std::string readSmallFile(const fs::path& file) {
    std::string text;
    if (!Platform::readRegularFile(file, kMaxEntryBytes, [&](std::string_view piece) { text += piece; })) return {};
    return text;
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The value of the first `key=` line inside `[group]`.
std::string keyInGroup(const std::string& text, std::string_view group, std::string_view key) {
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[') {
            inGroup = t == "[" + std::string(group) + "]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos || trim(std::string_view(t).substr(0, eq)) != key) continue;
        return trim(std::string_view(t).substr(eq + 1));
    }
    return {};
}

LaunchItemFacts withProgramFacts(LaunchItemFacts facts, std::string_view home) {
    if (!facts.programPath) return facts;
    std::string program = *facts.programPath;
    if (program == "~" || program.starts_with("~/")) program = std::string(home) + program.substr(1);
    std::error_code ec;
    if (!fs::exists(program, ec)) return facts;
    facts.programExists = true;
    if (!PersistenceAnalyzer::isInterpreter(program)) facts.programSignature = Inspector::codeSignature(program, false);
    return facts;
}

}  // namespace

std::vector<Folder> folders(const fs::path& home, const fs::path& root) {
    const auto system = [&](std::string_view absolute) { return root / fs::path(absolute).relative_path(); };
    return {
        {home / "Library/LaunchAgents", {"plist"}},
        {system("/Library/LaunchAgents"), {"plist"}},
        {system("/Library/LaunchDaemons"), {"plist"}},
        {home / ".config/autostart", {"desktop"}},
        {home / ".config/systemd/user", {"service", "timer"}},
    };
}

std::vector<fs::path> profileFiles(const fs::path& home) {
    std::vector<fs::path> out;
    for (const char* name : {".zshrc", ".zprofile", ".zshenv", ".zlogin", ".bashrc", ".bash_profile", ".profile",
                             ".config/fish/config.fish", ".gitconfig", ".hushlogin"})
        out.push_back(home / name);
    return out;
}

std::vector<std::string> commandWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    std::vector<std::string> out;
    for (auto& w : words)
        if (!(w.size() == 2 && w[0] == '%')) out.push_back(std::move(w));
    return out;
}

LaunchItemFacts facts(const fs::path& item, std::string_view home) {
    const std::string extension = item.extension().string();
    if (extension != ".desktop" && extension != ".service" && extension != ".timer")
        return Inspector::launchItemFacts(item, home);

    const std::string text = readSmallFile(item);
    PlistValue::Dictionary plist;
    std::string command;
    if (extension == ".desktop") {
        command = keyInGroup(text, "Desktop Entry", "Exec");
        const std::string name = keyInGroup(text, "Desktop Entry", "Name");
        if (!name.empty()) plist.emplace("Label", PlistValue(name));
    } else {
        command = keyInGroup(text, "Service", "ExecStart");
        // Prefixes that change how systemd runs the command, not which command it is.
        while (!command.empty() && std::string_view("-@+!:").find(command.front()) != std::string_view::npos)
            command.erase(0, 1);
        plist.emplace("Label", PlistValue(item.filename().string()));
        plist.emplace("KeepAlive", PlistValue(keyInGroup(text, "Service", "Restart") == "always"));
    }
    plist.emplace("RunAtLoad", PlistValue(true));
    PlistValue::Array arguments;
    for (auto& word : commandWords(command)) arguments.emplace_back(std::move(word));
    if (!arguments.empty()) plist.emplace("ProgramArguments", PlistValue(std::move(arguments)));
    return withProgramFacts(LaunchItemFacts::from(plist, item.string()), home);
}

void stopAndRemove(const fs::path& item) {
    const std::string extension = item.extension().string();
    if (extension == ".service" || extension == ".timer")
        (void)Shell::run("/usr/bin/systemctl", {"--user", "disable", "--now", item.filename().string()}, std::nullopt, 15);
    else if (extension == ".plist")
        (void)Shell::run("/bin/launchctl", {"bootout", "gui/" + std::to_string(getuid()), item.string()}, std::nullopt, 15);
    (void)Platform::workspace().moveToTrash(item);
}

}  // namespace korvane::IncidentBackgroundItems
