#include "core/AutostartEntry.hpp"

#include <cctype>

#include "core/Path.hpp"

namespace korvane::AutostartEntry {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

// One key of a section, as the entry's reader sees it.
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

// The key-value lines of an ini-style file in order. Comments ("#", and ";" for systemd) and
// lines without "=" are skipped; a systemd line ending in "\" continues on the next one.
std::vector<Entry> entries(std::string_view text, Kind kind) {
    std::vector<Entry> result;
    std::string section;
    std::string pending;  // a systemd line continued with a trailing backslash
    std::size_t position = 0;
    while (position <= text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        std::string_view raw = text.substr(position, end - position);
        position = end + 1;
        std::string line;
        if (!pending.empty()) {
            line = pending + " " + std::string(trimmed(raw));
            pending.clear();
        } else {
            line = std::string(trimmed(raw));
        }
        if (kind == Kind::systemdUnit && !line.empty() && line.back() == '\\' && position <= text.size()) {
            line.pop_back();
            pending = line.empty() ? std::string(" ") : line;
            continue;
        }
        if (line.empty() || line.front() == '#' || (kind == Kind::systemdUnit && line.front() == ';')) continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            section = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        result.push_back({section, std::string(trimmed(std::string_view(line).substr(0, equals))),
                          std::string(trimmed(std::string_view(line).substr(equals + 1)))});
    }
    if (!pending.empty() && pending != " ") {
        // A continuation at the very end: the line as it stands.
        const std::size_t equals = pending.find('=');
        if (equals != std::string::npos)
            result.push_back({section, std::string(trimmed(std::string_view(pending).substr(0, equals))),
                              std::string(trimmed(std::string_view(pending).substr(equals + 1)))});
    }
    return result;
}

// The desktop-entry value escapes, applied before the command line is split.
std::string unescapedDesktopValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += next; break;
        }
    }
    return out;
}

bool isFieldCode(char c) {
    switch (c) {
    case 'f': case 'F': case 'u': case 'U': case 'd': case 'D': case 'n': case 'N':
    case 'i': case 'c': case 'k': case 'v': case 'm':
        return true;
    default:
        return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A C escape of systemd's command lines starting after the backslash at value[i]; advances i
// past it and appends what it stands for.
void appendSystemdEscape(std::string_view value, std::size_t& i, std::string& word) {
    const char c = value[i++];
    switch (c) {
    case 'a': word += '\a'; return;
    case 'b': word += '\b'; return;
    case 'f': word += '\f'; return;
    case 'n': word += '\n'; return;
    case 'r': word += '\r'; return;
    case 's': word += ' '; return;
    case 't': word += '\t'; return;
    case 'v': word += '\v'; return;
    case 'x':
        if (i + 1 < value.size() && hexValue(value[i]) >= 0 && hexValue(value[i + 1]) >= 0) {
            word += static_cast<char>(hexValue(value[i]) * 16 + hexValue(value[i + 1]));
            i += 2;
            return;
        }
        word += 'x';
        return;
    default:
        word += c;  // \\ \" \' and anything unknown stand for the character itself
        return;
    }
}

}  // namespace

std::optional<Kind> kindOf(std::string_view path) {
    const std::string_view extension = Path::extension(path);
    if (extension == "desktop") return Kind::desktopEntry;
    if (extension == "service" || extension == "timer") return Kind::systemdUnit;
    return std::nullopt;
}

std::optional<Command> splitDesktopExec(std::string_view raw) {
    const std::string value = unescapedDesktopValue(raw);
    Command command;
    std::string word;
    bool inWord = false, quoted = false, wordWasQuoted = false;
    const auto finish = [&] {
        if (inWord && (!word.empty() || wordWasQuoted)) command.words.push_back(word);
        word.clear();
        inWord = wordWasQuoted = false;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() &&
                       (value[i + 1] == '"' || value[i + 1] == '`' || value[i + 1] == '$' || value[i + 1] == '\\')) {
                word += value[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            finish();
        } else if (c == '"') {
            quoted = inWord = wordWasQuoted = true;
        } else if (c == '%' && i + 1 < value.size() && (value[i + 1] == '%' || isFieldCode(value[i + 1]))) {
            // Field codes stand for the files or addresses a launcher passes: none at login.
            if (value[++i] == '%') word += '%';
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    finish();
    if (command.words.empty() || command.words.front().empty()) return std::nullopt;
    return command;
}

std::optional<Command> splitSystemdExec(std::string_view value) {
    value = trimmed(value);
    bool nameGiven = false;
    while (!value.empty() && std::string_view("@-:+!").find(value.front()) != std::string_view::npos) {
        nameGiven |= value.front() == '@';
        value.remove_prefix(1);
    }
    Command command;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (!quote && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) command.words.push_back(word);
            word.clear();
            inWord = false;
            ++i;
        } else if (quote && c == quote) {
            quote = 0;
            ++i;
        } else if (!quote && (c == '"' || c == '\'')) {
            quote = c;
            inWord = true;
            ++i;
        } else if (c == '\\' && i + 1 < value.size()) {
            ++i;
            appendSystemdEscape(value, i, word);
            inWord = true;
        } else if (c == '%' && i + 1 < value.size() && (value[i + 1] == '%' || value[i + 1] == 'h')) {
            word += value[i + 1] == '%' ? "%" : "~";
            i += 2;
            inWord = true;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (quote) return std::nullopt;
    if (inWord) command.words.push_back(word);
    // "@program name args": the second word only names the process.
    if (nameGiven && command.words.size() >= 2) command.words.erase(command.words.begin() + 1);
    if (command.words.empty() || command.words.front().empty()) return std::nullopt;
    return command;
}

LaunchItemFacts facts(std::string_view text, Kind kind, std::string path) {
    LaunchItemFacts result;
    result.label = std::string(Path::deletingExtension(Path::lastComponent(path)));
    result.plistPath = std::move(path);
    bool hidden = false, disabled = false;
    std::optional<Command> command;
    bool commandSeen = false;  // a desktop entry's first Exec= counts
    for (const Entry& entry : entries(text, kind)) {
        if (kind == Kind::desktopEntry) {
            if (entry.section != "Desktop Entry") continue;
            if (entry.key == "Exec" && !commandSeen) {
                commandSeen = true;
                command = splitDesktopExec(entry.value);
            } else if (entry.key == "Hidden") {
                hidden = entry.value == "true";
            } else if (entry.key == "X-GNOME-Autostart-enabled") {
                disabled = entry.value == "false";
            }
        } else {
            if (entry.section == "Service" && entry.key == "ExecStart") {
                // An empty assignment clears the commands before it; of several, the first runs first.
                if (entry.value.empty()) {
                    command.reset();
                    commandSeen = false;
                } else if (!commandSeen) {
                    command = splitSystemdExec(entry.value);
                    commandSeen = true;
                }
            } else if (entry.section == "Service" && entry.key == "Restart") {
                result.keepAlive = !entry.value.empty() && entry.value != "no";
            }
        }
    }
    if (command) {
        result.programPath = command->words.front();
        result.arguments = std::move(command->words);
    }
    result.runAtLoad = !hidden && !disabled;
    return result;
}

std::string timerUnit(std::string_view text, std::string_view timerFileName) {
    for (const Entry& entry : entries(text, Kind::systemdUnit))
        if (entry.section == "Timer" && entry.key == "Unit" && !entry.value.empty()) return entry.value;
    return std::string(Path::deletingExtension(timerFileName)) + ".service";
}

}  // namespace korvane::AutostartEntry
