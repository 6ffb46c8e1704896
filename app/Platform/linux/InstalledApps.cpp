// Finding installed applications the way a Linux desktop knows them: by their desktop entries, as
// AppImages in the folders people keep them in, and as folders unpacked under /opt.
#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "app/Platform/Platform.hpp"
#include "core/AutostartEntry.hpp"
#include "core/Core.hpp"

namespace korvane::Platform::InstalledApps {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyFileLimit = 256 * 1024;
constexpr int kMaxLinks = 16;

// A name as file and folder names spell it: no case, no spaces, dashes, underscores or dots.
std::string squashed(std::string_view name) {
    std::string out;
    for (char c : Text::lowercased(name))
        if (c != ' ' && c != '-' && c != '_' && c != '.') out += c;
    return out;
}

fs::path below(const fs::path& root, std::string_view absolute) {
    return root / fs::path(absolute).relative_path();
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isProgram(const fs::path& path) { return readRegularFileHead(path, 4) == "\x7f" "ELF"; }

// Follows symbolic links the way the system would if root were "/": absolute targets are read
// below root. Gives up (returning the path reached) after a few links, so a loop ends.
fs::path resolved(const fs::path& root, fs::path path) {
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? below(root, target.string()) : (path.parent_path() / target).lexically_normal();
    }
    return path;
}

// The keys of one group of a key file ("Desktop Entry"), first occurrence of each key.
std::map<std::string, std::string> group(const fs::path& file, std::string_view name) {
    std::map<std::string, std::string> keys;
    const std::string text = readRegularFileHead(file, kKeyFileLimit).value_or("");
    bool inGroup = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Text::trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[" + std::string(name) + "]";
            continue;
        }
        if (const auto eq = line.find('='); inGroup && eq != std::string_view::npos)
            keys.emplace(std::string(Text::trimmed(line.substr(0, eq))), std::string(Text::trimmed(line.substr(eq + 1))));
    }
    return keys;
}

std::optional<std::string> value(const std::map<std::string, std::string>& keys, const std::string& key) {
    const auto it = keys.find(key);
    if (it == keys.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// A command word as the desktop runs it: an absolute path below root, or a name on the usual path.
std::optional<fs::path> commandPath(const fs::path& root, const std::string& word) {
    if (word.starts_with('/')) return resolved(root, below(root, word));
    if (word.find('/') != std::string::npos) return std::nullopt;
    for (std::string_view folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const fs::path candidate = below(root, folder) / word;
        std::error_code ec;
        if (fs::exists(candidate, ec)) return resolved(root, candidate);
    }
    return std::nullopt;
}

// The script with the plain assignments it makes ("LIBDIR=/usr/lib/$APPNAME") put in where it
// uses them ($LIBDIR, ${LIBDIR}), in order, as wrappers name the program they run that way.
std::string withAssignments(std::string_view text) {
    std::map<std::string, std::string> values;
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        for (const auto& [name, value] : values)
            for (const std::string& use : {"${" + name + "}", "$" + name})
                for (std::size_t at; (at = line.find(use)) != std::string::npos;) line.replace(at, use.size(), value);
        std::string_view rest = Text::trimmed(line);
        if (rest.starts_with("export ")) rest = Text::trimmed(rest.substr(7));
        const std::size_t eq = rest.find('=');
        const std::string_view name = rest.substr(0, eq == std::string_view::npos ? 0 : eq);
        if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                                 std::string_view::npos) {
            std::string_view value = rest.substr(eq + 1);
            value = value.substr(0, value.find_first_of(" \t;"));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            values[std::string(name)] = std::string(value);
        }
        out += line + "\n";
    }
    return out;
}

// The first absolute path in the text that is a program below root.
std::optional<fs::path> firstProgramIn(const fs::path& root, std::string_view text) {
    for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
        if (at > 0 && std::string_view(" \t\n\"'=").find(text[at - 1]) == std::string_view::npos) continue;
        const std::size_t end = text.find_first_of(" \t\n\"'$;&|)", at);
        const std::string word(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        const fs::path candidate = resolved(root, below(root, word));
        if (isProgram(candidate)) return candidate;
    }
    return std::nullopt;
}

// A shell wrapper's program: the one its exec lines run, else the first program it names (a
// wrapper may name a debugger or a helper before the program it hands over to).
std::optional<fs::path> throughWrapper(const fs::path& root, const fs::path& script) {
    const std::string raw = readRegularFileHead(script, kKeyFileLimit).value_or("");
    if (!raw.starts_with("#!")) return std::nullopt;
    const std::string text = withAssignments(raw);
    const std::string_view body = std::string_view(text).substr(text.find('\n') + 1);
    std::string execLines;
    for (std::size_t start = 0; start < body.size();) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = Text::trimmed(body.substr(start, end - start));
        if (line.starts_with("exec ")) execLines.append(line).append("\n");
        start = end + 1;
    }
    if (auto program = firstProgramIn(root, execLines)) return program;
    return firstProgramIn(root, body);
}

// "flatpak run [options] APP [args]": the app's deployed files, the command its metadata names
// (or --command=), and the commit deployed.
std::optional<Install> flatpakInstall(const Places& places, const std::vector<std::string>& words) {
    const auto run = std::find(words.begin(), words.end(), "run");
    if (run == words.end()) return std::nullopt;
    std::optional<std::string> command, app;
    for (auto it = run + 1; it != words.end() && !app; ++it) {
        if (it->starts_with("--command=")) command = it->substr(10);
        else if (!it->starts_with("-")) app = *it;
    }
    if (!app || app->find('/') != std::string::npos || *app == "." || *app == "..") return std::nullopt;
    for (const fs::path& base : {places.home / ".local/share/flatpak/app", below(places.root, "/var/lib/flatpak/app")}) {
        const fs::path active = base / *app / "current" / "active";
        std::error_code ec;
        if (!fs::exists(active, ec)) continue;
        if (!command) command = value(group(active / "metadata", "Application"), "command");
        if (!command || command->find('/') != std::string::npos) return std::nullopt;
        Install install;
        install.program = active / "files" / "bin" / *command;
        install.origin = Origin::flatpak;
        install.package = *app;
        install.commit = resolved(places.root, active).filename().string();
        return install;
    }
    return std::nullopt;
}

std::optional<fs::path> besideAsar(const fs::path& program) {
    const fs::path asar = program.parent_path() / "resources" / "app.asar";
    return isFile(asar) ? std::optional(asar) : std::nullopt;
}

// The program a desktop entry starts, through a wrapper script when it starts one.
std::optional<Install> fromDesktopEntry(const Places& places, const fs::path& entry) {
    const auto keys = group(entry, "Desktop Entry");
    const auto exec = value(keys, "Exec");
    const auto command = exec ? AutostartEntry::splitDesktopExec(*exec) : std::nullopt;
    if (!command || command->words.empty()) return std::nullopt;
    std::vector<std::string> words = command->words;
    // "env NAME=value … program": the program is the first word that is not an assignment.
    if (words.front() == "env" || Text::endsWith(words.front(), "/env")) {
        words.erase(words.begin());
        while (!words.empty() && words.front().find('=') != std::string::npos) words.erase(words.begin());
        if (words.empty()) return std::nullopt;
    }
    if (Text::endsWith(words.front(), "flatpak")) return flatpakInstall(places, words);
    auto program = commandPath(places.root, words.front());
    if (!program) return std::nullopt;
    if (!isProgram(*program))
        if (auto inner = throughWrapper(places.root, *program)) program = inner;
    if (!isFile(*program)) return std::nullopt;
    Install install;
    install.program = *program;
    install.version = value(keys, "X-AppImage-Version");
    return install;
}

std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> desktopEntryFolders(const Places& places) {
    return {places.home / ".local/share/applications",
            places.home / ".local/share/flatpak/exports/share/applications",
            below(places.root, "/usr/local/share/applications"),
            below(places.root, "/usr/share/applications"),
            below(places.root, "/var/lib/flatpak/exports/share/applications"),
            below(places.root, "/var/lib/snapd/desktop/applications")};
}

// The first name whose squashed form begins the squashed file name.
const std::string* nameStarting(const std::vector<std::string>& names, std::string_view fileName) {
    const std::string file = squashed(fileName);
    for (const std::string& name : names)
        if (file.starts_with(squashed(name))) return &name;
    return nullptr;
}

// An unpacked app folder's program: the program named like the app or the folder, else the one
// program beside an Electron resources/app.asar.
std::optional<fs::path> folderProgram(const fs::path& folder, const std::string& name) {
    std::optional<fs::path> electron;
    for (const fs::path& item : entriesOf(folder)) {
        if (!isProgram(item)) continue;
        const std::string file = squashed(item.filename().string());
        if (file == squashed(name) || file == squashed(folder.filename().string())) return item;
        if (!electron && besideAsar(item) && !Text::endsWith(file, "so")) electron = item;
    }
    return electron;
}

}  // namespace

std::vector<Install> find(const std::vector<std::string>& names, const Places& places) {
    std::vector<Install> found;
    std::set<fs::path> seen;
    auto add = [&](Install install) {
        if (!seen.insert(install.program).second) return;
        if (!install.payload) install.payload = besideAsar(install.program);
        found.push_back(std::move(install));
    };
    for (const fs::path& folder : desktopEntryFolders(places)) {
        for (const fs::path& entry : entriesOf(folder)) {
            if (entry.extension() != ".desktop") continue;
            const auto name = value(group(entry, "Desktop Entry"), "Name");
            if (!name || std::find(names.begin(), names.end(), *name) == names.end()) continue;
            if (auto install = fromDesktopEntry(places, entry)) {
                install->name = *name;
                add(std::move(*install));
            }
        }
    }
    for (const fs::path& folder : {places.home / "Applications", places.home / ".local/bin", places.home / "Downloads",
                                   below(places.root, "/opt")}) {
        for (const fs::path& item : entriesOf(folder)) {
            const std::string file = item.filename().string();
            const std::string* name = nameStarting(names, file);
            if (!name) continue;
            if (Text::lowercased(item.extension().string()) == ".appimage" && isProgram(item)) {
                add({*name, item, std::nullopt, Origin::appImage, std::nullopt, std::nullopt, std::nullopt});
            } else if (std::error_code ec; fs::is_directory(item, ec) && squashed(file) == squashed(*name)) {
                if (auto program = folderProgram(item, *name))
                    add({*name, *program, std::nullopt, Origin::unpacked, std::nullopt, std::nullopt, std::nullopt});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Install& a, const Install& b) { return a.name < b.name; });
    return found;
}

}  // namespace korvane::Platform::InstalledApps
