/*
 * Gathers evidence of a compromise into a Markdown report and a list of graded items. Collection
 * walks a fixed sequence of sections: background items, known drop paths, app integrity,
 * processes, connections, shell history, startup files, temporary folders and permissions. Each
 * section appends report lines to one shared buffer and may raise items, then the report is
 * written privately and both are returned. Every outside input comes through
 * IncidentResponder::Sources, which standardSources fills from the platform, so folders, tools and
 * callbacks can be swapped. IncidentResponder runs one collection at a time on a worker thread and
 * hands the result back through a queued call to finish, which turns it into a summary Finding.
 */
#include "app/Guards/IncidentResponder.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <set>
#include <system_error>

#include "app/Guards/PersistenceMonitor.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/Shell.hpp"
#include "core/CommandAnalyzer.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/ShellProfileAnalyzer.hpp"
#include "core/SuspiciousProcess.hpp"
#include "core/Uuid.hpp"

namespace fs = std::filesystem;

namespace korvane {

namespace {

// The cap handed to Platform::readRegularFile for each shell start-up file: 256 << 20 is
// 268,435,456 bytes.
constexpr std::uintmax_t kMaxReadBytes = 256u << 20;  // a start-up file is read whole up to this
// Only the last 400 non-empty lines of each history source are graded; the session files together
// count as one source.
constexpr std::size_t kHistoryLines = 400;
// The end of a history file that is read: room for the last 400 commands however long, without
// holding a history of hundreds of megabytes in memory.
constexpr std::uintmax_t kHistoryTailBytes = 4u << 20;
// At most ten .zsh_sessions history files are read, the last ten in folder listing order.
constexpr std::size_t kSessionFiles = 10;
// Only the first ten suspicious processes become items; the report still lists every match.
constexpr std::size_t kProcessItems = 10;
// Seven days in seconds (7 × 86,400), the recency cutoff for temporary folders.
constexpr double kRecentSeconds = 604800;

// The closing steps of every report, in the order they must be done; checklist() passes each
// through Platform::localWords before use.
const char* const kChecklist[] = {
    "1. Stop using this Mac for anything involving money or logins until it is clean. Use your phone or another "
    "device for the next steps.",
    "2. Move funds first. From a clean device, send crypto from every wallet that was ever opened on this Mac to a "
    "new wallet with a recovery phrase created on a hardware device. Recovery phrases stored or typed on this Mac "
    "are burned.",
    "3. Revoke exchange API keys and log out all sessions on Binance, Bybit, Hyperliquid, Coinbase and your broker.",
    "4. Telegram: Settings > Devices > Terminate all other sessions. Discord: change password, which invalidates "
    "tokens.",
    "5. Change passwords for email, iCloud, GitHub, cloud providers and your password manager, from the clean "
    "device. Enable hardware keys or passkeys where you can.",
    "6. Rotate SSH keys, AWS and cloud tokens, GitHub tokens, npm tokens and anything in ~/.ssh, ~/.aws, ~/.config.",
    "7. Check your browsers for unknown extensions and remove them. Clear saved passwords and cookies there.",
    "8. Keep this report and the files it lists. If you report the theft, investigators need them.",
    "9. Then erase the Mac and reinstall macOS from Recovery. Do not restore from a Time Machine backup made after "
    "the infection.",
    "10. Reinstall wallet apps only from the vendor's own site and only after the reinstall.",
};

const char* const kProcessItemsTitle = "Process from an unusual location";

std::string words(std::string_view text) { return Platform::localWords(text); }

std::string firstCharacters(std::string_view text, std::size_t n) { return std::string(Text::prefix(text, n)); }

// The last part of a history file as UTF-8, else as ISO Latin-1, else empty: at most the last
// kHistoryTailBytes, starting after the first line feed when the file is longer (so no command is
// graded from its cut-off end). Only regular files are read, so a FIFO planted at the name cannot
// stall the check.
std::string readText(const fs::path& file) {
    std::string bytes;
    std::uintmax_t skipped = 0;
    // A file that is missing, unreadable or not regular yields empty text, which grade skips.
    if (!Platform::readRegularFileTail(file, kHistoryTailBytes, bytes, &skipped)) return {};
    // When the tail was cut, everything before the first line feed is dropped; a tail with no line
    // feed at all is erased whole, because std::min turns npos into the size.
    if (skipped > 0) bytes.erase(0, std::min(bytes.find('\n'), bytes.size()));
    if (Text::isValidUTF8(bytes)) return bytes;
    std::string latin1;
    // Reserving twice the size covers the worst case, where every byte becomes two.
    latin1.reserve(bytes.size() * 2);
    // Bytes that are not valid UTF-8 are read as Latin-1. Each byte from 0x80 up becomes two
    // bytes: 0xC0 combined with its top two bits, then 0x80 combined with its low six bits. So
    // 0xE9 gives 0xC3 0xA9, and ASCII passes through unchanged.
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else {
            latin1 += static_cast<char>(0xC0 | (c >> 6));
            latin1 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return latin1;
}

// Splits on line feeds and drops empty lines: "a\n\nb\n" gives "a" and "b", and empty text gives
// none. The loop runs while start <= size, so a last line without a line feed is still kept.
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Joins parts from index `from` onward; a `from` past the end yields "". With from = 1, arguments
// {"/bin/sh", "-c", "x"} give "-c x", leaving out the program name.
std::string joined(const std::vector<std::string>& parts, std::string_view separator, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += separator;
        out += parts[i];
    }
    return out;
}

// Only A to Z are lowered, so the result does not depend on the locale and multibyte text is left
// intact.
std::string lowercasedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Entries of a folder in listing order; an unlistable folder has none.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // An error on opening or while stepping ends the listing quietly with what was gathered so
    // far.
    fs::directory_iterator it(folder, ec), end;
    while (!ec && it != end) {
        out.push_back(it->path());
        it.increment(ec);
    }
    return out;
}

// `path` lies inside `folder` (whole components, so "/home/al" does not hold "/home/alice").
bool isInside(const fs::path& path, const fs::path& folder) {
    // Both paths are normalised lexically only, with no symlinks resolved. Against /home/al,
    // /home/alice/x gives ../alice/x and is outside; the folder itself gives "." and is not
    // inside; paths with different roots give an empty result and are outside.
    const auto rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

// Converts the file clock to the system clock, then to fractional Unix seconds for Date.
Date modificationDate(const fs::file_time_type& time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    const double unix = std::chrono::duration<double>(system.time_since_epoch()).count();
    return Date::fromUnix(unix);
}

// One collection run: it accumulates report lines, items and stopped-item names, and collect
// builds it, runs it once and discards it.
class Collection {
public:
    using Sources = IncidentResponder::Sources;
    using Item = IncidentResponder::Item;
    Collection(bool stopSuspicious, const Sources& sources) : stop_(stopSuspicious), s_(sources) {}

    // Sections run in this fixed order, each adding a heading, its lines and a trailing blank
    // line, so the report follows this sequence; the checklist always closes it.
    IncidentResponder::Result run() {
        const auto started = std::chrono::steady_clock::now();
        home_ = s_.home.string();
        header();
        backgroundItems();
        knownMalwareLocations();
        appIntegrity();
        processes();
        connections();
        shellHistory();
        startupFiles();
        temporaryFolders();
        permissions();
        lines_.push_back("## What to do now, in this order");
        for (const std::string& line : IncidentResponder::checklist()) lines_.push_back(line);

        IncidentResponder::Result result;
        result.reportPath = (s_.reportFolder / ("Korvane-Incident-" + IncidentResponder::fileDate(s_.now()) + ".md")).string();
        // The path still names the file that should be there; the summary says it is missing, and
        // why goes to the system log.
        errno = 0;
        // errno is cleared first so the logged message reflects this write, not a code left over
        // from earlier calls.
        result.reportSaved = StateFile::writePrivately(result.reportPath, IncidentResponder::reportText(lines_));
        if (!result.reportSaved)
            (s_.log ? *s_.log : Platform::systemLog()).write("could not save the incident report " + result.reportPath + ": " +
                                        std::generic_category().message(errno));
        result.items = std::move(items_);
        result.stoppedItems = std::move(stopped_);
        // Duration is measured on the steady clock, so wall-clock changes during the run do not
        // skew it.
        result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    }

private:
    // Maps an absolute path under s_.root: with root "/" the path "/tmp" stays "/tmp", and with
    // root "/x" it becomes "/x/tmp". relative_path drops the leading separator so the join does
    // not discard root.
    fs::path system(std::string_view absolute) const { return s_.root / fs::path(absolute).relative_path(); }
    void progress(const std::string& section) const {
        if (s_.progress) s_.progress(section);
    }
    void item(Severity severity, std::string title, std::string detail, std::optional<std::string> path) {
        // Each item gets a fresh random Uuid, so identical findings stay distinct.
        items_.push_back(Item{Uuid::random(), severity, std::move(title), std::move(detail), std::move(path)});
    }

    void header() {
        // An empty computer name falls back to the localised words "this Mac".
        const std::string name = s_.computerName.empty() ? words("this Mac") : s_.computerName;
        std::string line = "Generated " + s_.now().internetDateTime() + " on " + name;
        if (!s_.systemName.empty()) line += ", " + s_.systemName;
        lines_.insert(lines_.end(), {"# Korvane incident report", line, ""});
    }

    void backgroundItems() {
        progress("Background items");
        lines_.push_back("## Background items (LaunchAgents and LaunchDaemons)");
        for (const auto& folder : s_.launchFolders) {
            for (const fs::path& entry : entries(folder.path)) {
                const std::string ext = entry.extension().string();
                // Extensions are compared without the dot, so "a.plist" gives "plist". An entry
                // with no extension, or with just ".", has fewer than two characters and is
                // skipped, as is one whose extension the folder does not list.
                if (ext.size() < 2 ||
                    std::find(folder.extensions.begin(), folder.extensions.end(), ext.substr(1)) == folder.extensions.end())
                    continue;
                // Without a facts callback, every item is analysed from empty facts.
                const LaunchItemFacts facts = s_.facts ? s_.facts(entry) : LaunchItemFacts{};
                const Assessment assessment = PersistenceAnalyzer::analyze(facts, home_);
                const Severity severity = assessment.severity();
                const char* tag = severity == Severity::danger ? "DANGER" : severity == Severity::caution ? "caution" : "ok";
                lines_.push_back("- [" + std::string(tag) + "] " + entry.string());
                // The program falls back to "?", and the listed arguments start at the second,
                // skipping the program name.
                lines_.push_back("    program: " + facts.programPath.value_or("?") + "  args: " + joined(facts.arguments, " ", 1));
                const auto warnings = assessment.warnings();
                for (const Signal& w : warnings) lines_.push_back("    " + w.title() + ": " + w.detail());
                // Only caution and danger items reach the summary; info items appear in the report
                // only.
                if (severity != Severity::info)
                    item(severity, "Background item: " + facts.displayName(), warnings.empty() ? "" : warnings.front().title(),
                         entry.string());
                // Only the user's own items: the system-wide folders are never touched.
                if (stop_ && severity == Severity::danger && isInside(entry, s_.home) && s_.stopAndRemove) {
                    // Stopping needs all four conditions: the stop flag, a danger grade, a path
                    // inside home by whole components, and a stopAndRemove callback. Each stopped
                    // item is recorded by file name.
                    s_.stopAndRemove(entry);
                    stopped_.push_back(entry.filename().string());
                }
            }
        }
        lines_.push_back("");
    }

    void knownMalwareLocations() {
        progress("Known malware locations");
        lines_.push_back("## Known malware locations");
        // Fixed names under the user's home, plus one shared folder mapped through system() so it
        // follows s_.root.
        const std::vector<fs::path> paths = {
            s_.home / "Library/Caches/com.apple.trustd",
            s_.home / "Library/Application Support/.trustd",
            s_.home / "Library/Caches/com.apple.softwareupdate",
            s_.home / "Library/LaunchAgents/com.apple.verified.plist",
            system("/Users/Shared/.hidden"),
            s_.home / ".hidden",
            s_.home / "Library/Application Support/com.apple.verified",
        };
        bool any = false;
        for (const fs::path& path : paths) {
            std::error_code ec;
            // symlink_status does not follow links, so a dangling link at one of these names still
            // counts as found.
            if (!fs::exists(fs::symlink_status(path, ec))) continue;
            any = true;
            lines_.push_back("- FOUND: " + path.string());
            item(Severity::danger, "Known malware file present", path.string(), path.string());
        }
        if (!any) lines_.push_back("- none of the known drop paths exist");
        lines_.push_back("");
    }

    void appIntegrity() {
        progress("Wallet and trading app integrity");
        lines_.push_back("## Wallet and trading app integrity");
        // Without an integrity callback, the section reports that no watched apps are installed.
        const auto apps = s_.integrity ? s_.integrity() : std::vector<IncidentResponder::AppStatus>{};
        for (const auto& app : apps) {
            lines_.push_back(std::string("- [") + (app.tampered ? "DANGER" : "ok") + "] " + app.name + ": " +
                             (app.tampered ? "code changed since baseline" : "unchanged"));
            if (app.tampered) item(Severity::danger, app.name + " was modified", "Do not open it. Reinstall from the vendor.", app.path);
        }
        if (apps.empty()) lines_.push_back("- no watched apps installed");
        lines_.push_back("");
    }

    void processes() {
        progress("Suspicious processes");
        lines_.push_back("## Suspicious processes");
        // The "=" after each ps column suppresses the header line, so every output line describes
        // one process.
        const auto ps = Shell::run(s_.ps, {"-axo", "pid=,ppid=,user=,etime=,args="}, std::nullopt, s_.psTimeout);
        std::size_t found = 0;
        for (const std::string& line : nonEmptyLines(ps.out())) {
            if (!SuspiciousProcess::test(line)) continue;
            const std::string trimmed(Text::trimmed(line));
            lines_.push_back("- " + firstCharacters(trimmed, 300));
            // found counts every match, but a match becomes an item only while found is below
            // kProcessItems. Report lines are cut by Text::prefix to 300, item details to 160.
            if (found++ < kProcessItems) item(Severity::caution, kProcessItemsTitle, firstCharacters(trimmed, 160), std::nullopt);
        }
        if (found == 0) lines_.push_back("- nothing unusual");
        lines_.push_back("");
    }

    void connections() {
        progress("Established network connections");
        lines_.push_back("## Established network connections");
        // Matches a remote that begins with four dotted digit groups and a colon; an IPv6 remote
        // in brackets never matches.
        static const Rx::Regex rawIPv4 = Rx::make(R"(^\d+\.\d+\.\d+\.\d+:)");
        static const std::set<std::string> scripts = {"osascript", "python", "python3", "curl", "bash",
                                                      "zsh",       "sh",     "perl",    "node"};
        // -n and -P keep hosts and ports numeric, and only established TCP connections are listed.
        const auto lsof = Shell::run(s_.lsof, {"-nP", "-iTCP", "-sTCP:ESTABLISHED"}, std::nullopt, s_.lsofTimeout);
        const auto all = nonEmptyLines(lsof.out());
        std::set<std::string> seen;
        for (std::size_t i = 1; i < all.size(); ++i) {
            std::vector<std::string> fields;
            // Runs of spaces collapse because empty pieces are dropped.
            for (const std::string& f : nonEmptyLinesAt(all[i], ' ')) fields.push_back(f);
            if (fields.size() < 9) continue;
            const std::string& command = fields[0];
            const std::string& name = fields[8];
            const auto arrow = name.rfind('>');
            const std::string remote = arrow == std::string::npos ? name : name.substr(arrow + 1);
            // Each pair of command and remote is reported once, however many sockets or processes
            // share it.
            if (!seen.insert(command + " " + remote).second) continue;
            lines_.push_back("- " + command + " -> " + remote);
            // The command is lowered before the lookup, so "Python" matches. Only a listed
            // interpreter or shell connected to a raw IPv4 address becomes a danger item.
            if (scripts.count(lowercasedAscii(command)) && Rx::test(rawIPv4, remote))
                item(Severity::danger, command + " is connected to " + remote,
                     words("A script or shell with an open connection to a raw IP address is how stolen data leaves the Mac."),
                     std::nullopt);
        }
        // seen stays empty when lsof prints no rows or only its header.
        if (seen.empty()) lines_.push_back("- none, or lsof needs permission");
        lines_.push_back("");
    }

    // The same splitting as nonEmptyLines, on any separator: "a  b" split on ' ' gives "a" and
    // "b".
    static std::vector<std::string> nonEmptyLinesAt(std::string_view text, char separator) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find(separator, start), text.size());
            if (end > start) out.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    void shellHistory() {
        progress("Recent shell commands");
        lines_.push_back("## Recent shell commands");
        bool anyDanger = false;
        // grade keeps the last kHistoryLines non-empty lines of one source and raises a danger
        // item for each line CommandAnalyzer grades as danger; anyDanger records whether any
        // source had one.
        const auto grade = [&](const std::string& source, const std::string& text) {
            if (text.empty()) return;
            auto all = nonEmptyLines(text);
            const std::size_t from = all.size() > kHistoryLines ? all.size() - kHistoryLines : 0;
            for (std::size_t i = from; i < all.size(); ++i) {
                std::string command = all[i];
                // Extended history: ": <start>:<duration>;<command>".
                if (command.starts_with(":")) {
                    // ": 1:0;ls -la" becomes "ls -la"; a line that starts with ':' but has no ';'
                    // is graded as it stands.
                    const auto semicolon = command.find(';');
                    if (semicolon != std::string::npos) command = command.substr(semicolon + 1);
                }
                if (CommandAnalyzer::analyze(command).severity() != Severity::danger) continue;
                anyDanger = true;
                lines_.push_back("- DANGER in " + source + ": " + firstCharacters(command, 300));
                // The item's path is home plus the source name, which for sessions is the
                // .zsh_sessions folder rather than one file.
                item(Severity::danger, "Malware style command was run in Terminal", firstCharacters(command, 200),
                     home_ + "/" + source);
            }
        };
        grade(".zsh_history", readText(s_.home / ".zsh_history"));
        grade(".bash_history", readText(s_.home / ".bash_history"));
        std::vector<fs::path> sessions;
        // Only files ending in .history are taken from .zsh_sessions.
        for (const fs::path& entry : entries(s_.home / ".zsh_sessions"))
            if (entry.extension() == ".history") sessions.push_back(entry);
        // Keeps the last kSessionFiles in listing order; that order is the file system's, not
        // sorted by time.
        if (sessions.size() > kSessionFiles) sessions.erase(sessions.begin(), sessions.end() - kSessionFiles);
        std::string sessionText;
        // A line feed after each file keeps one file's last line from running into the next file's
        // first. The combined text is graded as one source, so the 400-line limit covers all
        // sessions together.
        for (const fs::path& file : sessions) sessionText += readText(file) + "\n";
        grade(".zsh_sessions", sessionText);

        if (!anyDanger) lines_.push_back("- no malware style commands in recent history (malware often deletes its own trace)");
        std::error_code ec;
        // Missing history is judged by presence alone: an empty or unreadable file still counts as
        // present.
        const bool zsh = fs::exists(fs::symlink_status(s_.home / ".zsh_history", ec));
        const bool bash = fs::exists(fs::symlink_status(s_.home / ".bash_history", ec));
        if (!zsh && !bash) {
            lines_.push_back("- shell history files are missing, which stealers do on purpose");
            item(Severity::caution, "Shell history is missing", "Stealers clear it to hide the command that installed them.",
                 std::nullopt);
        }
        lines_.push_back("");
    }

    void startupFiles() {
        progress("Shell startup files");
        lines_.push_back("## Shell startup files");
        for (const fs::path& file : s_.profileFiles) {
            std::error_code ec;
            // A profile file that does not exist, or cannot be checked, is left out of the section
            // entirely.
            if (!fs::exists(file, ec)) continue;
            std::string text;
            // A file that cannot be read within kMaxReadBytes, or is not valid UTF-8, is analysed
            // as empty text.
            if (!Platform::readRegularFile(file, kMaxReadBytes, [&](std::string_view piece) { text += piece; }) ||
                !Text::isValidUTF8(text))
                text.clear();
            const std::string name = file.filename().string();
            // The analyzer gets the file name along with the non-empty lines. Only a danger grade
            // earns a DANGER line and an item, so a caution grade is shown as ok.
            const Assessment assessment = ShellProfileAnalyzer::analyze(nonEmptyLines(text), name);
            if (assessment.severity() == Severity::danger) {
                const auto warnings = assessment.warnings();
                const std::string detail = warnings.empty() ? "" : warnings.front().detail();
                lines_.push_back("- DANGER " + file.string() + ": " + detail);
                item(Severity::danger, name + " runs a suspicious command at every login", detail, file.string());
            } else {
                lines_.push_back("- ok " + name);
            }
        }
        lines_.push_back("");
    }

    void temporaryFolders() {
        progress("Recently modified files in temporary folders");
        lines_.push_back("## Recently modified files in temporary folders (last 7 days)");
        // The four folders of the Mac, then where Linux malware drops its files; a folder named
        // twice (the user's temporary folder is often /tmp) is listed once.
        std::vector<fs::path> folders = {system("/tmp"), system("/Users/Shared"), s_.home / "Library/Caches", s_.temporary,
                                         system("/var/tmp"), system("/dev/shm")};
        std::vector<fs::path> seenFolders;
        // A file must be newer than now minus seven days, so one exactly seven days old is
        // skipped.
        const double cutoff = s_.now().secondsSinceReferenceDate - kRecentSeconds;
        static const std::set<std::string> notableExtensions = {"sh", "scpt", "py", "command", "dmg", "zip", "app"};
        bool any = false;
        for (const fs::path& folder : folders) {
            // An empty path, such as an unset s_.temporary, is skipped.
            if (folder.empty()) continue;
            const fs::path normal = folder.lexically_normal();
            // Duplicates are found after lexical normalisation, so /private/../tmp and /tmp count
            // as one folder.
            if (std::find(seenFolders.begin(), seenFolders.end(), normal) != seenFolders.end()) continue;
            seenFolders.push_back(normal);
            // Only the top level of each folder is looked at; nothing is recursed into.
            for (const fs::path& entry : entries(folder)) {
                std::error_code ec;
                // fs::status and last_write_time follow symlinks, so a link whose target is
                // missing fails here and is skipped.
                const auto status = fs::status(entry, ec);
                if (ec) continue;
                const auto time = fs::last_write_time(entry, ec);
                if (ec) continue;
                const Date modified = modificationDate(time);
                // The negated comparison also skips a time that compares as NaN.
                if (!(modified.secondsSinceReferenceDate > cutoff)) continue;
                // A folder always counts as executable, so every recently changed folder is
                // listed; a file needs an execute bit for owner, group or others.
                const bool executable =
                    fs::is_directory(status) ||
                    (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
                const std::string name = entry.filename().string();
                std::string ext = entry.extension().string();
                // The extension is compared lowercased and without its dot, so "Run.SH" gives
                // "sh".
                ext = ext.empty() ? "" : lowercasedAscii(ext.substr(1));
                // A recent entry is listed when it is executable, has a notable extension, or has
                // a hidden name starting with '.'; all other entries are left out.
                if (!executable && !notableExtensions.count(ext) && !name.starts_with(".")) continue;
                any = true;
                lines_.push_back("- " + entry.string() + " (" + modified.internetDateTime() + ")");
            }
        }
        if (!any) lines_.push_back("- nothing notable");
        lines_.push_back("");
    }

    void permissions() {
        progress("Apps with powerful permissions");
        lines_.push_back("## Apps with powerful permissions");
        const fs::path database = s_.home / "Library/Application Support/com.apple.TCC/TCC.db";
        bool listed = false;
        // Only an existing database is opened: the tool would otherwise create an empty one.
        std::error_code ec;
        if (fs::is_regular_file(database, ec)) {
            const auto r = Shell::run(s_.sqlite3,
                                      {database.string(),
                                       "select service, client from access where auth_value in (2,3) and service in "
                                       "('kTCCServiceScreenCapture','kTCCServiceAccessibility','kTCCServiceSystemPolicyAllFiles',"
                                       "'kTCCServiceListenEvent');"},
                                      std::nullopt, s_.sqliteTimeout);
            // Only a zero exit with some output counts as listed. Otherwise the guidance line is
            // shown, so an empty result reads the same as an unreadable database.
            if (r.status == 0 && !r.stdout.empty()) {
                // Each output row becomes one report line as sqlite3 prints it; this section
                // raises no items.
                for (const std::string& line : nonEmptyLines(r.out())) lines_.push_back("- " + line);
                listed = true;
            }
        }
        if (!listed)
            lines_.push_back(words(
                "- not readable without Full Disk Access; check System Settings > Privacy & Security > Screen Recording, "
                "Accessibility, Input Monitoring"));
        lines_.push_back("");
    }

    // Whether danger background items inside home are stopped and trashed.
    bool stop_;
    // A reference, so the Sources passed to collect must outlive the Collection; this holds
    // because the Collection lives only for its one run inside collect.
    const Sources& s_;
    // Home as a string, set at the start of run, for the analyzer and for item paths.
    std::string home_;
    // Report lines, joined by reportText with line feeds.
    std::vector<std::string> lines_;
    // Items in section order; summary takes its first six non-info items in this order.
    std::vector<Item> items_;
    // File names of the stopped items, handed on as Result.stoppedItems.
    std::vector<std::string> stopped_;
};

}  // namespace

// Counts danger items only, so cautions do not raise the number in the summary title.
int IncidentResponder::Result::dangerCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.severity == Severity::danger; }));
}

// Fills Sources from the running system; the timeouts and the progress, integrity, log and
// stopAndRemove callbacks are not set here.
IncidentResponder::Sources IncidentResponder::standardSources() {
    Sources s;
    Platform::Folders& folders = Platform::folders();
    s.home = folders.home();
    s.root = folders.root();
    s.temporary = folders.temporary();
    std::error_code ec;
    const fs::path desktop = folders.desktop();
    // The report goes to the Desktop when it exists as a folder, otherwise to home.
    s.reportFolder = !desktop.empty() && fs::is_directory(desktop, ec) ? desktop : s.home;
    s.computerName = Platform::computerName();
    s.systemName = Platform::systemName();
    // What the persistence monitor watches: launch folders, autostart entries, systemd user units.
    const PersistenceMonitor::Locations watched = PersistenceMonitor::locations(s.home);
    // Each folder lists the extensions, without dots, that backgroundItems accepts from it: plist
    // for launch folders, desktop for autostart, service and timer for systemd units.
    for (const fs::path& folder : watched.launchFolders) s.launchFolders.push_back({folder, {"plist"}});
    s.launchFolders.push_back({watched.autostartFolder, {"desktop"}});
    s.launchFolders.push_back({watched.systemdUserFolder, {"service", "timer"}});
    s.profileFiles = watched.profileFiles;
    // The lambda captures home by value, so it does not depend on s after return.
    s.facts = [home = s.home](const fs::path& item) { return PersistenceMonitor::facts(item, home); };
    const Platform::IncidentTools tools = Platform::incidentTools();
    s.ps = tools.ps;
    s.lsof = tools.lsof;
    s.sqlite3 = tools.sqlite3;
    return s;
}

// Builds a Collection and runs it once while the caller's sources are still alive.
IncidentResponder::Result IncidentResponder::collect(bool stopSuspicious, const Sources& sources) {
    return Collection(stopSuspicious, sources).run();
}

// Lines are joined with '\n' and the text has no trailing line feed: {"a", "", "b"} gives
// "a\n\nb", and no lines give empty text.
std::string IncidentResponder::reportText(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

// Local time as year-month-day-hourminute, 15 characters with a four-digit year, so the 32-byte
// buffer holds it; the cast drops fractional seconds.
std::string IncidentResponder::fileDate(Date date) {
    const auto seconds = static_cast<std::time_t>(date.unixSeconds());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M", &local);
    return text;
}

// A localised copy of kChecklist, one string per step, in order.
std::vector<std::string> IncidentResponder::checklist() {
    std::vector<std::string> lines;
    for (const char* line : kChecklist) lines.push_back(words(line));
    return lines;
}

// The title counts dangers only: 0 gives the nothing-suspicious title, 1 gives "found 1 problem"
// and 3 gives "found 3 problems". Severity is danger when any danger item exists, else info even
// when cautions exist.
Finding IncidentResponder::summary(const Result& result) {
    const int dangers = result.dangerCount();
    std::string title = dangers == 0 ? "Incident check found nothing suspicious"
                                     : "Incident check found " + std::to_string(dangers) + " problem" + (dangers == 1 ? "" : "s");
    std::vector<Signal> signals;
    // Up to six caution or danger items become signals, in the order collected.
    for (const Item& item : result.items) {
        if (item.severity == Severity::info) continue;
        signals.emplace_back(item.severity, item.title, item.detail);
        if (signals.size() == 6) break;
    }
    // Where the report went (the Desktop whatever its folder is called, the home folder, else the
    // folder's name), or that it is missing.
    const fs::path folder = fs::path(result.reportPath).parent_path();
    const std::string saved = !result.reportSaved                       ? "Report could not be saved"
                              : folder == Platform::folders().desktop() ? "Report saved to Desktop"
                              : folder == Platform::folders().home()    ? "Report saved to your home folder"
                                                                        : "Report saved to " + folder.filename().string();
    return Finding(FindingSource::scan, dangers == 0 ? Severity::info : Severity::danger, std::move(title), saved,
                   std::move(signals), result.reportPath);
}

// sources is called at the start of each run; onSummary receives the summary of every finished
// result.
IncidentResponder::IncidentResponder(SourcesProvider sources, SummaryCallback onSummary, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), onSummary_(std::move(onSummary)) {}

// Waits for a running collection, so the worker never outlives the object whose address it
// captured.
IncidentResponder::~IncidentResponder() {
    if (worker_.joinable()) worker_.join();
}

void IncidentResponder::run(bool stopSuspicious) {
    // A call while a check is running is ignored, so there is at most one worker at a time.
    if (running_) return;
    running_ = true;
    progressText_ = "Collecting evidence";
    // Clearing the old result and emitting changed first lets listeners show progress at once.
    result_.reset();
    Q_EMIT changed();

    if (worker_.joinable()) worker_.join();  // the last check's thread, already done
    // Each run gets a fresh slot; the worker holds its own shared_ptr, so the slot survives
    // pending_ being reset or replaced.
    pending_ = std::make_shared<std::optional<Result>>();
    // sources_() is evaluated here, on the calling thread, when the lambda is created; the worker
    // uses only its own captured value.
    worker_ = std::thread([this, pending = pending_, sources = sources_(), stopSuspicious] {
        Platform::nameThisThread("korvane.incident");
        pending->emplace(collect(stopSuspicious, sources));
        // Delivered on this object's (the main) thread; dropped if the object is gone by then.
        QMetaObject::invokeMethod(this, &IncidentResponder::finish, Qt::QueuedConnection);
    });
}

void IncidentResponder::finish() {
    // A finish with no filled slot does nothing, so a stray or repeated call cannot clear the
    // state.
    if (!pending_ || !pending_->has_value()) return;
    // The result is moved out of the slot before pending_ is reset. running_ clears only here, so
    // run stays blocked until the main thread has taken this result.
    result_ = std::move(**pending_);
    pending_.reset();
    running_ = false;
    progressText_ = "Done";
    Q_EMIT changed();
    // The summary goes out with Presentation::silent after changed, so listeners already see the
    // new result.
    if (onSummary_) onSummary_(summary(*result_), Presentation::silent);
}

}  // namespace korvane
