// The app integrity monitor for installs that are not app bundles: programs found through their
// desktop entries, AppImages and folders unpacked under /opt. Linux programs carry no signature;
// what vouches for new code instead is the package manager's own record (dpkg's recorded digests
// of the same package; a Flatpak's new deployed commit). An AppImage or a hand-unpacked copy has
// no record, so a change to it is the user's to confirm, never accepted silently.
#include <algorithm>
#include <set>
#include <system_error>

#include "app/Guards/AppIntegrityMonitor.hpp"

namespace korvane {
namespace fs = std::filesystem;
using Platform::InstalledApps::Install;
using Platform::InstalledApps::Origin;

namespace {

std::vector<std::string> watchedNames() {
    return {AppIntegrityMonitor::watchedApps.begin(), AppIntegrityMonitor::watchedApps.end()};
}

bool isBundlePath(const std::string& path) { return Text::endsWith(path, ".app"); }

std::string versionSuffix(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    return before == after ? std::string() : ", version " + after.value_or("?");
}

// A copy without any record (an AppImage, a folder unpacked by hand) changed: the user says
// whether they updated it.
Finding unvouchedChange(const std::string& app, const std::string& path) {
    return Finding(FindingSource::persistence, Severity::caution, "Wallet app changed: " + app,
                   "Did you update it yourself?",
                   {Signal(Severity::caution, app + " changed and nothing on this computer vouches for the new copy",
                           "An AppImage or an app unpacked by hand has no package record to check it against. If you "
                           "did not update it yourself, do not open it: malware replaces wallet apps with copies that "
                           "ask for your recovery phrase on the next launch."),
                    Signal(Severity::info, "If you updated it", "Choose \"I updated it myself\" to accept this copy.")},
                   path);
}

// New code its package record does not explain, or an app.asar rewritten under an unchanged program.
Finding tampering(const std::string& app, const std::string& path, bool recorded,
                  const std::optional<std::string>& package) {
    std::vector<Signal> signals{
        Signal(Severity::danger,
               app + (recorded ? " was modified and its package record no longer checks out"
                               : " was modified and its program did not change with it"),
               std::string("The app's code changed but it is ") +
                   (recorded ? "not what its package installed" : "only the code beside the program (app.asar)") +
                   ". Malware replaces wallet apps with copies that ask for your recovery phrase on the next launch."),
        Signal(Severity::danger, "Do not open " + app + " and do not enter a recovery phrase anywhere",
               "Move funds to a new wallet from a clean device, then delete this app and reinstall it from the "
               "vendor's site."),
    };
    if (package) signals.emplace_back(Severity::info, "Previously installed by", "package " + *package);
    return Finding(FindingSource::persistence, Severity::danger, "Wallet app tampered with: " + app,
                   recorded ? "Code changed and no package record explains it"
                            : "Its app.asar changed while the program stayed the same",
                   std::move(signals), path);
}

}  // namespace

std::optional<AppIntegrityMonitor::Fingerprint> AppIntegrityMonitor::installFingerprint(const Install& install) const {
    auto digest = Inspector::sha256(install.program);
    if (!digest) return std::nullopt;
    Fingerprint fp;
    fp.executableHash = std::move(*digest);
    if (install.payload) fp.payloadHash = Inspector::sha256(*install.payload);
    fp.name = install.name;
    fp.version = install.version;
    fp.commit = install.commit;
    if (install.origin == Origin::flatpak) fp.package = install.package;
    fp.recordedAt = settings_.clock();
    return fp;
}

void AppIntegrityMonitor::addRecord(const Install& install, Fingerprint& fp) const {
    if (install.origin == Origin::flatpak) return;
    const auto record = Platform::InstalledApps::debianRecord(settings_.places.root, install.program, {});
    if (!record) return;
    fp.package = record->package;
    if (record->version) fp.version = record->version;
}

std::optional<AppIntegrityMonitor::Fingerprint> AppIntegrityMonitor::fingerprintAt(const std::string& path) const {
    if (isBundlePath(path)) return fingerprint(path, settings_.tools, settings_.clock());
    for (const Install& install : Platform::InstalledApps::find(watchedNames(), settings_.places)) {
        if (install.program != path) continue;
        auto fp = installFingerprint(install);
        if (fp) addRecord(install, *fp);
        return fp;
    }
    return std::nullopt;
}

void AppIntegrityMonitor::checkInstalls() {
    const std::vector<Install> installs = Platform::InstalledApps::find(watchedNames(), settings_.places);
    // Uninstalled: a recorded program that is no longer there.
    std::erase_if(baseline_, [](const auto& entry) {
        std::error_code ec;
        return !isBundlePath(entry.first) && !fs::exists(fs::symlink_status(entry.first, ec));
    });
    for (const Install& install : installs) {
        auto current = installFingerprint(install);
        if (!current) continue;
        const std::string path = install.program.string();
        const auto known = baseline_.find(path);
        if (known == baseline_.end()) {
            addRecord(install, *current);
            baseline_.emplace(path, std::move(*current));  // first sight
            continue;
        }
        if (current->executableHash == known->second.executableHash) {
            if (!known->second.payloadHash) known->second.payloadHash = current->payloadHash;
            if (known->second.payloadHash == current->payloadHash) continue;
        }
        judgeInstallChange(install, std::move(*current));
    }
}

void AppIntegrityMonitor::judgeInstallChange(const Install& install, Fingerprint current) {
    const std::string path = install.program.string();
    Fingerprint& before = baseline_.at(path);
    const std::string app = install.name;
    std::optional<std::string> vouchedBy;  // what explains the new code, when something does
    bool recorded = false;                 // whether a package manager keeps a record of this install

    if (install.origin == Origin::flatpak) {
        recorded = true;
        if (current.commit && current.commit != before.commit && current.package == before.package)
            vouchedBy = "Flatpak deployed a new commit of " + current.package.value_or(app);
    } else {
        std::vector<fs::path> files{install.program};
        if (install.payload) files.push_back(*install.payload);
        if (const auto record = Platform::InstalledApps::debianRecord(settings_.places.root, install.program, files)) {
            recorded = true;
            current.package = record->package;
            if (record->version) current.version = record->version;
            if (record->filesMatch && before.package == record->package)
                vouchedBy = "Files match what package " + record->package + " installed";
        }
    }

    if (vouchedBy) {
        const std::string subtitle = *vouchedBy + versionSuffix(before.version, current.version);
        before = std::move(current);
        writeState();
        Q_EMIT finding(Finding(FindingSource::persistence, Severity::info, app + " updated", subtitle,
                               {Signal(Severity::info, *vouchedBy, "")}, path),
                       Presentation::silent);
        return;
    }
    // The entry stays in both cases below, so every later check reports the change again until
    // the user accepts the copy or the previous code returns.
    // Malware that rewrites an Electron app's app.asar leaves the program alone; a real update
    // brings a new program too or is vouched for by its record above.
    const bool payloadOnly = current.executableHash == before.executableHash;
    if (!recorded && !payloadOnly)
        Q_EMIT finding(unvouchedChange(app, path), Presentation::panel);
    else
        Q_EMIT finding(tampering(app, path, recorded, before.package), Presentation::panel);
}

}  // namespace korvane
