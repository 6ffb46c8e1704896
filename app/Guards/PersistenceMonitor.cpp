#include "app/Guards/PersistenceMonitor.hpp"

#include <unistd.h>

#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_set>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/Shell.hpp"
#include "core/AutostartEntry.hpp"
#include "core/Crypto.hpp"
#include "core/Json.hpp"
#include "core/Path.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/ShellProfileAnalyzer.hpp"

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStateFileName = "launch-baseline.json";
constexpr std::string_view kFishFile = ".config/fish/config.fish";
// Item files and start-up files larger than these are read at their two ends (half the limit
// each): padding a file cannot push what it runs out of sight.
constexpr std::uintmax_t kMaxItemBytes = 64u << 20;
constexpr std::uintmax_t kMaxProfileBytes = 16u << 20;
constexpr std::uintmax_t kMaxEntryBytes = 1u << 20;

std::optional<std::string> digestOf(const fs::path& file) {
    Crypto::Sha256 digest;
    if (Platform::readRegularFile(file, kMaxItemBytes,
                                  [&](std::string_view piece) { digest.update(piece.data(), piece.size()); }))
        return digest.finalHex();
    // Too large to read whole (or unreadable): its size and two ends stand for it.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto ends = Platform::readFileEnds(file, kMaxItemBytes);
    if (ec || !ends) return std::nullopt;
    return Crypto::sha256Hex(std::to_string(size) + "\n" + *ends);
}

// "~" and "~/…" stand for the home folder.
std::string expandHome(const std::string& path, const fs::path& home) {
    if (path == "~" || path.starts_with("~/")) return home.string() + path.substr(1);
    return path;
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (true) {
        const std::size_t end = text.find('\n', position);
        lines.emplace_back(text.substr(position, end == std::string_view::npos ? end : end - position));
        if (end == std::string_view::npos) return lines;
        position = end + 1;
    }
}

Presentation bySeverity(Severity severity) {
    switch (severity) {
    case Severity::danger: return Presentation::panel;
    case Severity::caution: return Presentation::notify;
    case Severity::info: return Presentation::silent;
    }
    return Presentation::silent;
}

std::string firstWarningTitle(const Assessment& assessment, std::string fallback) {
    const std::vector<Signal> warnings = assessment.warnings();
    return warnings.empty() ? std::move(fallback) : warnings.front().title();
}

// The entries of a folder in listing order, hidden ones included; none when it cannot be listed.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    return entries;
}

// A systemd unit starts at login when it is linked into one of the folder's ".wants" or
// ".requires" folders (what `systemctl --user enable` does).
bool isEnabledUnit(const fs::path& unit) {
    const std::string name = unit.filename().string();
    for (const fs::path& entry : entriesOf(unit.parent_path())) {
        const std::string folder = entry.filename().string();
        if (!folder.ends_with(".wants") && !folder.ends_with(".requires")) continue;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(entry / name, ec))) return true;
    }
    return false;
}

// Where a program named without a folder is found at login.
bool programExists(const std::string& program, const fs::path& home) {
    std::error_code ec;
    if (program.find('/') != std::string::npos) return fs::exists(program, ec);
    for (const fs::path& folder : {fs::path("/usr/local/sbin"), fs::path("/usr/local/bin"), fs::path("/usr/sbin"),
                                  fs::path("/usr/bin"), fs::path("/sbin"), fs::path("/bin"), home / ".local/bin"})
        if (fs::exists(folder / program, ec)) return true;
    return false;
}

}  // namespace

PersistenceMonitor::Locations PersistenceMonitor::locations(const fs::path& home) {
    Locations result;
    result.launchFolders = {home / "Library/LaunchAgents", Platform::folders().system("/Library/LaunchAgents"),
                            Platform::folders().system("/Library/LaunchDaemons")};
    result.autostartFolder = home / ".config/autostart";
    result.systemdUserFolder = home / ".config/systemd/user";
    for (std::string_view file : profileFiles) result.profileFiles.push_back(home / file);
    return result;
}

bool PersistenceMonitor::isItemFile(const fs::path& file) {
    // Launch property lists by their exact extension, as launchd reads them.
    return Path::extension(file.string()) == "plist" || AutostartEntry::kindOf(file.string()).has_value();
}

LaunchItemFacts PersistenceMonitor::facts(const fs::path& file, const fs::path& home, const Inspector::Tools& tools) {
    const std::optional<AutostartEntry::Kind> kind = AutostartEntry::kindOf(file.string());
    if (!kind) return Inspector::launchItemFacts(file, home.string(), tools);

    const std::string text = Platform::readFileEnds(file, kMaxEntryBytes).value_or("");
    LaunchItemFacts result = AutostartEntry::facts(text, *kind, file.string());
    if (*kind == AutostartEntry::Kind::systemdUnit) {
        if (Path::extension(file.string()) == "timer") {
            // A timer runs the program of the unit it starts.
            const fs::path unit = file.parent_path() / AutostartEntry::timerUnit(text, file.filename().string());
            if (const auto unitText = Platform::readFileEnds(unit, kMaxEntryBytes)) {
                LaunchItemFacts started = AutostartEntry::facts(*unitText, *kind, unit.string());
                result.programPath = std::move(started.programPath);
                result.arguments = std::move(started.arguments);
            }
        }
        result.runAtLoad = isEnabledUnit(file);
    }
    if (result.programPath) result.programExists = programExists(expandHome(*result.programPath, home), home);
    return result;
}

std::string PersistenceMonitor::encode(const State& state) {
    return Json::dump(json{{"baseline", state.baseline},
                           {"trusted", state.trusted},
                           {"profileContents", state.profileContents}});
}

std::optional<PersistenceMonitor::State> PersistenceMonitor::decode(std::string_view bytes) {
    const auto textMap = [](const json& object, std::string_view what) {
        std::map<std::string, std::string> map;
        for (const auto& [key, value] : Json::requireObject(object, what).items())
            map.emplace(key, Json::asString(value, what));
        return map;
    };
    try {
        const json root = Json::parse(bytes);
        Json::requireObject(root, "state");
        State state;
        state.baseline = textMap(Json::require(root, "baseline"), "baseline");
        state.trusted = textMap(Json::require(root, "trusted"), "trusted");
        if (root.contains("profileContents")) state.profileContents = textMap(root["profileContents"], "profileContents");
        return state;
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> PersistenceMonitor::addedLines(std::string_view before, std::string_view now) {
    const std::vector<std::string> old = linesOf(before);
    const std::unordered_set<std::string_view> known(old.begin(), old.end());
    std::vector<std::string> added;
    for (std::string& line : linesOf(now))
        if (!known.contains(line)) added.push_back(std::move(line));
    return added;
}

PersistenceMonitor::PersistenceMonitor(Settings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      home_(settings_.home.empty() ? Platform::folders().home() : settings_.home),
      stateFile_(settings_.stateFile.empty() ? AppPaths::support() / kStateFileName : settings_.stateFile),
      locations_(locations(home_)),
      queue_(".persistence") {
    // Temporary files that a write cut short by a crash left behind go before the first write.
    // The saved state is loaded first of all, whether or not the monitor is ever started: the
    // panel's "I trust this" and "Stop and remove" change it while the guard is off, and a write
    // from an empty state would lose every trusted item.
    queue_.post([this] {
        StateFile::removeLeftovers(stateFile_);
        loadState();
    });
}

void PersistenceMonitor::loadState() {
    const auto bytes = StateFile::read(stateFile_);
    if (!bytes) return;
    if (auto stored = decode(*bytes)) {
        state_ = std::move(*stored);
        written_ = *bytes;
        hasBaseline_ = true;
    }
}

PersistenceMonitor::PersistenceMonitor() : PersistenceMonitor(Settings{}) {}

PersistenceMonitor::~PersistenceMonitor() = default;

void PersistenceMonitor::start() {
    queue_.post([this] { startInQueue(); });
}

void PersistenceMonitor::stop() {
    queue_.post([this] { stopInQueue(); });
}

void PersistenceMonitor::trust(const std::string& path) {
    queue_.post([this, path] {
        const std::optional<std::string> digest = digestOf(path);
        if (!digest) return;
        state_.trusted[path] = *digest;
        state_.baseline[path] = *digest;
        writeState();
    });
}

void PersistenceMonitor::untrust(const std::string& path) {
    queue_.post([this, path] {
        state_.trusted.erase(path);
        state_.baseline.erase(path);
        writeState();
        // An item still present is reported again as new.
        rescan(false);
    });
}

void PersistenceMonitor::resetBaseline() {
    queue_.post([this] {
        state_ = State{};
        writeState();
        rescan(true);
        checkProfiles(true);
    });
}

void PersistenceMonitor::stopAndRemove(const std::string& path) {
    queue_.post([this, path] {
        // Where the service manager is missing it fails to start; either way the file goes next.
        // A unit still running would outlive its file until the next login, so it is stopped and
        // its links in the .wants folders are removed first.
        const auto extension = Path::extension(path);
        if (extension == "service" || extension == "timer")
            Shell::run(settings_.systemctl, {"--user", "disable", "--now", "--", std::string(Path::lastComponent(path))},
                       std::nullopt, 15);
        else
            Shell::run(settings_.launchctl, {"bootout", "gui/" + std::to_string(getuid()), path}, std::nullopt, 15);
        if (settings_.moveToTrash)
            settings_.moveToTrash(path);
        else
            Platform::workspace().moveToTrash(path);
        state_.baseline.erase(path);
        writeState();
        report(Finding(FindingSource::persistence, Severity::info, "Background item removed",
                       std::string(Path::lastComponent(path)),
                       {Signal(Severity::info, "Stopped and moved to the Trash",
                               Platform::localWords("Restart your Mac to make sure nothing is left running. If this "
                                                    "was malware, change your important passwords from another "
                                                    "device and move funds to a new wallet."))}),
               Presentation::notify);
    });
}

std::vector<std::string> PersistenceMonitor::trustedPaths() const {
    return queue_.sync([this] {
        std::vector<std::string> paths;
        for (const auto& entry : state_.trusted) paths.push_back(entry.first);
        return paths;  // the map keeps them in ascending order
    });
}

void PersistenceMonitor::startInQueue() {
    if (running_) return;
    running_ = true;
    // Without a saved baseline everything found now existed before: it is reported quietly.
    const bool firstRun = !hasBaseline_;
    hasBaseline_ = true;
    rescan(firstRun);
    checkProfiles(firstRun);

    // A folder that cannot be watched (missing, no permission) is left to the poll.
    itemWatcher_ = new QFileSystemWatcher(queue_.context());
    for (const fs::path& folder : locations_.launchFolders) itemWatcher_->addPath(QString::fromStdString(folder.string()));
    itemWatcher_->addPath(QString::fromStdString(locations_.autostartFolder.string()));
    itemWatcher_->addPath(QString::fromStdString(locations_.systemdUserFolder.string()));
    QObject::connect(itemWatcher_, &QFileSystemWatcher::directoryChanged, queue_.context(), [this] {
        // Every event gets its own pass; later ones find nothing new.
        queue_.after(settings_.eventDelay, [this] { rescan(false); });
    });
    profileWatcher_ = new QFileSystemWatcher(queue_.context());
    profileWatcher_->addPath(QString::fromStdString(home_.string()));
    profileWatcher_->addPath(QString::fromStdString((home_ / ".config/fish").string()));
    QObject::connect(profileWatcher_, &QFileSystemWatcher::directoryChanged, queue_.context(),
                     [this] { queue_.after(settings_.eventDelay, [this] { checkProfiles(false); }); });

    timer_ = new QTimer(queue_.context());
    timer_->setInterval(settings_.pollInterval);
    QObject::connect(timer_, &QTimer::timeout, queue_.context(), [this] {
        rescan(false);
        checkProfiles(false);
    });
    timer_->start();
}

void PersistenceMonitor::stopInQueue() {
    running_ = false;
    delete itemWatcher_;
    delete profileWatcher_;
    delete timer_;
    itemWatcher_ = profileWatcher_ = nullptr;
    timer_ = nullptr;
}

void PersistenceMonitor::rescan(bool firstRun) {
    if (!running_) return;
    std::set<std::string> seen;
    std::vector<std::pair<Finding, Presentation>> existing;  // reported after the state is written

    std::vector<fs::path> folders = locations_.launchFolders;
    folders.push_back(locations_.autostartFolder);
    folders.push_back(locations_.systemdUserFolder);
    for (const fs::path& folder : folders) {
        for (const fs::path& entry : entriesOf(folder)) {
            if (!isItemFile(entry)) continue;
            const std::string path = entry.string();
            seen.insert(path);
            const std::optional<std::string> digest = digestOf(entry);
            if (!digest) continue;  // unreadable this pass; its baseline stays
            const auto known = state_.baseline.find(path);
            if (known != state_.baseline.end() && known->second == *digest) continue;
            const bool isNew = known == state_.baseline.end();
            state_.baseline[path] = *digest;
            if (const auto trusted = state_.trusted.find(path); trusted != state_.trusted.end() && trusted->second == *digest)
                continue;

            const LaunchItemFacts itemFacts = facts(entry, home_, settings_.tools);
            const Assessment assessment = PersistenceAnalyzer::analyze(itemFacts, home_.string());
            const Severity severity = assessment.severity();
            if (firstRun) {
                // What was there before the monitor first looked is reported only when it is suspect.
                if (severity == Severity::info) continue;
                existing.emplace_back(
                    Finding(FindingSource::persistence, severity,
                            "Existing background item: " + itemFacts.displayName(),
                            firstWarningTitle(assessment, ""), assessment.sorted(), path),
                    severity == Severity::danger ? Presentation::notify : Presentation::silent);
                continue;
            }
            const std::string base = isNew ? "New background item" : "Background item changed";
            const std::string title =
                (severity == Severity::danger ? "Suspicious " + Text::lowercased(base) : base) + ": " +
                itemFacts.displayName();
            report(Finding(FindingSource::persistence, severity, title,
                           firstWarningTitle(assessment, "Starts automatically"), assessment.sorted(), path),
                   bySeverity(severity));
        }
    }
    // Items gone (deleted, moved, or in a folder that could not be listed) leave the baseline unreported.
    std::erase_if(state_.baseline, [&](const auto& entry) { return !seen.contains(entry.first); });
    writeState();
    for (auto& [found, presentation] : existing) report(std::move(found), presentation);
}

void PersistenceMonitor::checkProfiles(bool firstRun) {
    if (!running_) return;
    bool changed = false;
    for (std::size_t i = 0; i < profileFiles.size(); ++i) {
        const std::string path = locations_.profileFiles[i].string();
        // A missing or unreadable file reads as empty, so its later creation shows as lines added.
        // A byte that is not UTF-8 stands for one character, never for the whole text.
        std::string text = Text::validUTF8(Platform::readFileEnds(path, kMaxProfileBytes).value_or(""));
        const auto stored = state_.profileContents.find(path);
        if (stored != state_.profileContents.end() && stored->second == text) continue;
        const bool hadText = stored != state_.profileContents.end();
        const std::string before = hadText ? stored->second : std::string();
        state_.profileContents[path] = text;
        changed = true;
        if (!hadText || firstRun) continue;

        const std::vector<std::string> added = addedLines(before, text);
        if (added.empty()) continue;  // only removals
        const std::string shown =
            profileFiles[i] == kFishFile ? std::string(kFishFile) : std::string(Path::lastComponent(path));
        const Assessment assessment = ShellProfileAnalyzer::analyze(added, shown);
        if (assessment.signals().empty()) continue;
        const Severity severity = assessment.severity();
        report(Finding(FindingSource::persistence, severity,
                       severity == Severity::danger ? "Suspicious change to " + shown : shown + " changed",
                       firstWarningTitle(assessment, "New lines added"), assessment.sorted(), path),
               bySeverity(severity));
    }
    if (!firstRun) {
        checkHooks();  // writes the state
        return;
    }
    if (changed) writeState();
}

void PersistenceMonitor::checkHooks() {
    const auto gitconfig = state_.profileContents.find((home_ / ".gitconfig").string());
    const std::string config = gitconfig == state_.profileContents.end() ? std::string() : gitconfig->second;
    std::optional<std::string> hooksLine;
    for (const std::string& line : linesOf(config))
        if (!line.empty() && line.find("hooksPath") != std::string::npos) {
            hooksLine = line;
            break;
        }
    if (hooksLine) {
        std::vector<std::string> pieces;
        std::size_t position = 0;
        while (position <= hooksLine->size()) {
            const std::size_t end = std::min(hooksLine->find('=', position), hooksLine->size());
            if (end > position) pieces.push_back(hooksLine->substr(position, end - position));
            position = end + 1;
        }
        std::string folder;
        if (!pieces.empty()) {
            const std::string& last = pieces.back();
            const std::size_t first = last.find_first_not_of(" \t");
            if (first != std::string::npos) folder = last.substr(first, last.find_last_not_of(" \t") - first + 1);
        }
        folder = expandHome(folder, home_);
        std::vector<std::string> names;
        if (!folder.empty())
            for (const fs::path& entry : entriesOf(folder)) names.push_back(entry.filename().string());
        if (!names.empty()) {
            std::sort(names.begin(), names.end());
            std::string joined;
            for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
            const std::string key = "hooks:" + folder;
            const auto stored = state_.profileContents.find(key);
            if (stored == state_.profileContents.end()) {
                state_.profileContents[key] = joined;  // the first sighting is the baseline
            } else if (stored->second != joined) {
                stored->second = joined;
                report(Finding(FindingSource::persistence, Severity::caution, "Global git hooks changed", folder,
                               {Signal(Severity::caution, "Hooks: " + joined,
                                       "These scripts run on every git command in every repository. Check that you "
                                       "added them yourself.")},
                               folder),
                       Presentation::notify);
            }
        }
    }
    writeState();
}

void PersistenceMonitor::writeState() {
    std::string bytes = encode(state_);
    if (bytes == written_) return;
    // A failed write is caught up by the next one. The writer recreates a removed folder and
    // keeps the file owner-only (the start-up lines kept here can hold exported tokens).
    if (StateFile::writeAtomically(stateFile_, bytes)) written_ = std::move(bytes);
}

void PersistenceMonitor::report(Finding found, Presentation presentation) {
    queue_.toOwner([this, found = std::move(found), presentation] { Q_EMIT finding(found, presentation); });
}

}  // namespace korvane
