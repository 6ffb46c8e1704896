/*
 * Watches each wallet app named in watchedApps inside the configured folders. It keeps a per-path
 * baseline of fingerprints (executable digest, signer, version, payload digest) that is persisted
 * as JSON. All baseline access runs on queue_, through post or sync, and loadState is queued first
 * in the constructor. A check compares each app's current fingerprint with its baseline entry.
 * Matching digests pass. A change with a valid signature from the same developer replaces the
 * entry and is reported silently. Any other change raises a danger finding in the panel and keeps
 * the old entry. start adds a folder watcher whose changes trigger delayed checks, plus a periodic
 * timer.
 */
#include "app/Guards/AppIntegrityMonitor.hpp"

#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <system_error>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/PropertyList.hpp"
#include "core/Json.hpp"

namespace korvane {
namespace fs = std::filesystem;

namespace {

// Gives null when there is no Info.plist, the key is missing, or its value is not a string.
const std::string* plistText(const std::optional<PlistValue>& info, std::string_view key) {
    const PlistValue* value = info ? info->find(key) : nullptr;
    return value ? value->asString() : nullptr;
}

// The main executable of a bundle folder, as its Contents/Info.plist names it (the bundle's own
// name without ".app" when the list names none). A name that would lead out of Contents/MacOS
// names no executable.
std::optional<fs::path> executableOf(const fs::path& bundle, const std::optional<PlistValue>& info) {
    // With no CFBundleExecutable, "/Applications/Foo.app" gives
    // "/Applications/Foo.app/Contents/MacOS/Foo". Names holding '/' as well as "." and ".." are
    // refused.
    const std::string* named = plistText(info, "CFBundleExecutable");
    const std::string name = named && !named->empty() ? *named : bundle.stem().string();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    return bundle / "Contents" / "MacOS" / name;
}

// The SHA-256 of a bundle's main executable; nothing when the path is no bundle folder or the
// executable cannot be read.
std::optional<std::string> executableDigest(const fs::path& bundle, const std::optional<PlistValue>& info) {
    std::error_code ec;
    // A plain file or a missing path is not a directory, so it gives no digest.
    if (!fs::is_directory(bundle, ec)) return std::nullopt;
    const auto executable = executableOf(bundle, info);
    return executable ? Inspector::sha256(*executable) : std::nullopt;
}

bool nothingAt(const fs::path& path) {
    // Uses symlink_status, so a dangling link counts as something there. A status that cannot be
    // read also counts as nothing there.
    std::error_code ec;
    return !fs::exists(fs::symlink_status(path, ec));
}

// Prefers the developer name SignatureInfo derives from the authority, then the team ID, then the
// fallback.
std::string developerOf(const std::optional<std::string>& authority, const std::optional<std::string>& teamID,
                        std::string fallback) {
    SignatureInfo signer;
    signer.authority = authority;
    if (auto name = signer.developerName()) return *name;
    return teamID ? *teamID : fallback;
}

// The bundle file name with every ".app" taken out.
std::string displayName(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    // Removes every occurrence, not just the suffix: "Foo.app" gives "Foo", and
    // "My.application.app" gives "Mylication".
    for (std::size_t at; (at = name.find(".app")) != std::string::npos;) name.erase(at, 4);
    return name;
}

}  // namespace

// Optional fields are written only when set; recordedAt is stored as a number of seconds since the
// reference date.
json AppIntegrityMonitor::Fingerprint::toJson() const {
    json j = json::object();
    j["executableHash"] = executableHash;
    if (teamID) j["teamID"] = *teamID;
    if (authority) j["authority"] = *authority;
    if (version) j["version"] = *version;
    j["recordedAt"] = recordedAt.secondsSinceReferenceDate;
    if (payloadHash) j["payloadHash"] = *payloadHash;
    if (name) j["name"] = *name;
    if (package) j["package"] = *package;
    if (commit) j["commit"] = *commit;
    return j;
}

AppIntegrityMonitor::Fingerprint AppIntegrityMonitor::Fingerprint::fromJson(const json& j) {
    // executableHash and recordedAt are required and the Json::require helpers reject a missing
    // field; loadState treats a DecodeError as if there were no file.
    Json::requireObject(j, "fingerprint");
    Fingerprint fp;
    fp.executableHash = Json::requireString(j, "executableHash");
    fp.teamID = Json::optionalString(j, "teamID");
    fp.authority = Json::optionalString(j, "authority");
    fp.version = Json::optionalString(j, "version");
    fp.recordedAt = Date{Json::requireNumber(j, "recordedAt")};
    fp.payloadHash = Json::optionalString(j, "payloadHash");
    fp.name = Json::optionalString(j, "name");
    fp.package = Json::optionalString(j, "package");
    fp.commit = Json::optionalString(j, "commit");
    return fp;
}

std::string AppIntegrityMonitor::encode(const std::map<std::string, Fingerprint>& baseline) {
    json j = json::object();
    for (const auto& [path, fp] : baseline) j[path] = fp.toJson();
    return Json::dump(j);
}

// Keys of the top-level object are bundle paths, and each value is decoded as one Fingerprint.
std::map<std::string, AppIntegrityMonitor::Fingerprint> AppIntegrityMonitor::decode(std::string_view bytes) {
    const json j = Json::parse(bytes);
    Json::requireObject(j, "app fingerprints");
    std::map<std::string, Fingerprint> baseline;
    for (const auto& [path, value] : j.items()) baseline.emplace(path, Fingerprint::fromJson(value));
    return baseline;
}

std::optional<AppIntegrityMonitor::Fingerprint> AppIntegrityMonitor::fingerprint(const fs::path& bundle,
                                                                                 const Inspector::Tools& tools,
                                                                                 Date now) {
    // A missing or unreadable Info.plist leaves info empty; the executable name then falls back to
    // the bundle's stem.
    const auto info = PropertyList::read(bundle / "Contents" / "Info.plist");
    auto digest = executableDigest(bundle, info);
    // Not a bundle folder, or an executable that cannot be read: no fingerprint at all.
    if (!digest) return std::nullopt;
    const SignatureInfo sig = Inspector::codeSignature(bundle, false, tools);
    Fingerprint fp;
    fp.executableHash = std::move(*digest);
    fp.teamID = sig.teamID;
    fp.authority = sig.authority;
    if (const std::string* version = plistText(info, "CFBundleShortVersionString")) fp.version = *version;
    fp.recordedAt = now;
    // An Electron app's code lives in app.asar, which the executable's digest does not cover.
    fp.payloadHash = Inspector::sha256(bundle / "Contents" / "Resources" / "app.asar");
    return fp;
}

AppIntegrityMonitor::AppIntegrityMonitor() : AppIntegrityMonitor(Settings{}) {}

// Each Settings field left empty is filled with its default: the system and home Applications
// folders, the state file in the support folder, the root and home places, and currentDate as the
// clock.
AppIntegrityMonitor::AppIntegrityMonitor(Settings settings) : settings_(std::move(settings)), queue_(".integrity") {
    if (settings_.folders.empty())
        settings_.folders = {Platform::folders().system("/Applications"), Platform::folders().home() / "Applications"};
    if (settings_.stateFile.empty()) settings_.stateFile = AppPaths::support() / stateFileName;
    if (settings_.places.home.empty())
        settings_.places = {Platform::folders().root(), Platform::folders().home()};
    if (!settings_.clock) settings_.clock = currentDate;
    // The fingerprints are loaded before anything can change them, whether or not the monitor is
    // ever started: "I updated it myself" works while the guard is off, and a write from an empty
    // baseline would drop every other application's fingerprint.
    queue_.post([this] { loadState(); });
}

void AppIntegrityMonitor::loadState() {
    const auto bytes = StateFile::read(settings_.stateFile);
    if (!bytes) return;
    try {
        baseline_ = decode(*bytes);
    } catch (const DecodeError&) {
        // An unreadable file counts as absent: the next write replaces it.
    }
}

AppIntegrityMonitor::~AppIntegrityMonitor() {
    // Run synchronously, so any check that the queue reaches later returns at once.
    queue_.sync([this] { running_ = false; });
}

void AppIntegrityMonitor::start() {
    queue_.post([this] {
        // A second start while the monitor is running does nothing.
        if (running_) return;
        running_ = true;
        // An initial check writes the state at its end, so first sightings are saved right away.
        check(true);

        // A folder that does not exist or cannot be watched is left to the timer.
        watcher_ = new QFileSystemWatcher(queue_.context());
        for (const fs::path& folder : settings_.folders) {
            std::error_code ec;
            if (fs::is_directory(folder, ec)) watcher_->addPath(QString::fromStdString(folder.string()));
        }
        // Every change schedules its own check, late enough for a copy or an installer to finish.
        QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, queue_.context(),
                         [this] { queue_.after(settings_.eventDelay, [this] { check(false); }); });

        timer_ = new QTimer(queue_.context());
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, queue_.context(), [this] { check(false); });
        timer_->start(settings_.checkInterval);
    });
}

void AppIntegrityMonitor::stop() {
    // The watcher and the timer are deleted on the queue, where they were created with
    // queue_.context() as their parent.
    queue_.post([this] {
        running_ = false;
        delete watcher_;
        watcher_ = nullptr;
        delete timer_;
        timer_ = nullptr;
    });
}

void AppIntegrityMonitor::checkNow() {
    queue_.sync([this] { check(false); });
}

void AppIntegrityMonitor::acceptCurrent(const std::string& path) {
    queue_.post([this, path] {
        auto current = fingerprintAt(path);
        // When the app cannot be fingerprinted now, the baseline and the file stay as they were.
        if (!current) return;
        baseline_[path] = std::move(*current);
        writeState();
    });
}

void AppIntegrityMonitor::resetBaseline() {
    // The empty baseline is written first. check(true) then refills and rewrites it only while the
    // monitor runs; when it is stopped, the saved baseline stays empty.
    queue_.post([this] {
        baseline_.clear();
        writeState();
        check(true);
    });
}

std::vector<AppIntegrityMonitor::BaselineEntry> AppIntegrityMonitor::baselineList() const {
    auto list = queue_.sync([this] {
        std::vector<BaselineEntry> entries;
        for (const auto& [path, fp] : baseline_)
            entries.push_back({fp.name.value_or(displayName(path)), path,
                               developerOf(fp.authority, fp.teamID, fp.package.value_or("unsigned")),
                               fp.version.value_or("?"), fp.recordedAt});
        return entries;
    });
    // Sorted outside the queue. The sort is stable, so entries with equal names keep the map's
    // path order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return list;
}

std::vector<AppIntegrityMonitor::Status> AppIntegrityMonitor::currentStatus() const {
    auto list = queue_.sync([this] {
        std::vector<Status> statuses;
        for (const auto& [path, fp] : baseline_)
            statuses.push_back({fp.name.value_or(displayName(path)), path, changedSince(path, fp)});
        return statuses;
    });
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return list;
}

// For a path without ".app" the file itself is hashed, and its payload is looked for at
// resources/app.asar beside it.
bool AppIntegrityMonitor::changedSince(const std::string& path, const Fingerprint& fp) const {
    // Only the digests decide, so the signature tools are not run.
    const bool bundle = Text::endsWith(path, ".app");
    const auto digest = bundle ? executableDigest(path, PropertyList::read(fs::path(path) / "Contents" / "Info.plist"))
                               : Inspector::sha256(path);
    // An app that is gone or unreadable is reported as unchanged.
    if (!digest) return false;  // gone or unreadable
    if (*digest != fp.executableHash) return true;
    const fs::path payload = bundle ? fs::path(path) / "Contents" / "Resources" / "app.asar"
                                    : fs::path(path).parent_path() / "resources" / "app.asar";
    // The payload is compared only when the baseline kept a digest for it; a payload that has
    // since vanished then counts as a change.
    return fp.payloadHash && Inspector::sha256(payload) != fp.payloadHash;
}

void AppIntegrityMonitor::check(bool initial) {
    // Does nothing after stop or once the destructor has run.
    if (!running_) return;
    for (const fs::path& folder : settings_.folders) {
        for (const std::string_view name : watchedApps) {
            // Each folder and name form a path such as "/Applications" + "Foo" giving
            // "/Applications/Foo.app".
            const std::string path = (folder / (std::string(name) + ".app")).string();
            if (nothingAt(path)) {
                baseline_.erase(path);  // uninstalled
                continue;
            }
            auto current = fingerprint(path, settings_.tools, settings_.clock());
            // Something that exists but cannot be fingerprinted is skipped, and its baseline entry
            // is left untouched.
            if (!current) continue;
            const auto known = baseline_.find(path);
            if (known == baseline_.end()) {
                // First sightings are recorded without a report; they reach the file at the next
                // writeState.
                baseline_.emplace(path, std::move(*current));  // first sight
                continue;
            }
            if (current->executableHash == known->second.executableHash) {
                // The payload's digest joins an entry written before it was kept.
                if (!known->second.payloadHash) known->second.payloadHash = current->payloadHash;
                if (known->second.payloadHash == current->payloadHash) continue;
            }

            const SignatureInfo sig = Inspector::codeSignature(path, true, settings_.tools);
            const Fingerprint& before = known->second;
            // Either the team IDs or the authorities must match, with both sides present.
            const bool sameDeveloper = (before.teamID && sig.teamID && *before.teamID == *sig.teamID) ||
                                       (before.authority && sig.authority && *before.authority == *sig.authority);
            // An unknown Gatekeeper verdict counts as accepted.
            const bool valid = sig.isSigned && !sig.isAdHoc && sig.gatekeeperAccepted.value_or(true);
            if (valid && sameDeveloper) {
                const Fingerprint previous = before;
                // The new fingerprint replaces the entry and is saved before the update is
                // reported.
                known->second = *current;
                writeState();
                report(name, path, previous, *current, sig, true, true);
            } else {
                // The entry stays, so every later check reports it again until the copy is accepted
                // or the previous code returns.
                report(name, path, before, *current, sig, sameDeveloper, false);
            }
        }
    }
    checkInstalls();
    // Only initial checks save here, which covers first sightings and the erasure of uninstalled
    // apps.
    if (initial) writeState();
}

void AppIntegrityMonitor::writeState() const {
    // On failure the baseline in memory is kept, and the failure is only logged.
    if (!StateFile::writeAtomically(settings_.stateFile, encode(baseline_)))
        Platform::systemLog().write("could not write " + settings_.stateFile.string());
}

void AppIntegrityMonitor::report(std::string_view name, const std::string& path, const Fingerprint& before,
                                 const Fingerprint& current, const SignatureInfo& sig, bool sameDeveloper,
                                 bool update) {
    const std::string app(name);
    if (update) {
        std::string subtitle = "Signature still valid, same developer";
        // The version is added only when it differs: "1.2" to "1.3" gives "Signature still valid,
        // same developer, version 1.3".
        if (before.version != current.version) subtitle += ", version " + current.version.value_or("?");
        Finding finding(FindingSource::persistence, Severity::info, app + " updated", subtitle,
                        {Signal(Severity::info, "Signed by " + developerOf(sig.authority, sig.teamID, "the same developer"),
                                "")},
                        path);
        Q_EMIT this->finding(std::move(finding), Presentation::silent);
        return;
    }
    // Code still signed by the same developer is here only because the system refused it: that
    // signature is no longer valid, it is not someone else's.
    const std::string how = !sig.isSigned || sig.isAdHoc || sameDeveloper
                                 ? "no longer validly signed"
                                 : "now signed by someone else (" + developerOf(sig.authority, sig.teamID, "unknown") + ")";
    std::vector<Signal> signals{
        Signal(Severity::danger, app + " was modified and its signature no longer checks out",
               "The app's code changed but it is " + how +
                   ". Malware replaces wallet apps with copies that ask for your recovery phrase on the next launch."),
        Signal(Severity::danger, "Do not open " + app + " and do not enter a recovery phrase anywhere",
               "Move funds to a new wallet from a clean device, then delete this app and reinstall it from the "
               "vendor's site."),
    };
    // The previous signer is listed only when the old fingerprint recorded one.
    if (before.authority) signals.emplace_back(Severity::info, "Previously signed by", *before.authority);
    Finding finding(FindingSource::persistence, Severity::danger, "Wallet app tampered with: " + app,
                    "Code changed without a valid developer signature", std::move(signals), path);
    // Tampering opens the warning panel, while updates above are emitted silently.
    Q_EMIT this->finding(std::move(finding), Presentation::panel);
}

}  // namespace korvane
