// The exposure scan's wallet apps installed the Linux ways (desktop entries, AppImages, /opt):
// what stands for a valid signature is that the files still match the package manager's record.
#include "app/Guards/WalletData.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "core/Uuid.hpp"

namespace korvane {

namespace {

using Platform::InstalledApps::Install;
using Platform::InstalledApps::Origin;

// A Flatpak install is only described by its package and commit; it is not checked against a
// record. Other installs check the program, plus the payload when there is one, against the Debian
// package record under root, then grade as caution (no record), info (files match) or danger
// (files differ).
Assessment gradeInstall(const Install& install, const std::filesystem::path& root) {
    Assessment assessment;
    if (install.origin == Origin::flatpak) {
        assessment.add(Signal(Severity::info, "Installed with Flatpak",
                              install.package.value_or("") + " " + install.commit.value_or("")));
        return assessment;
    }
    std::vector<std::filesystem::path> files{install.program};
    if (install.payload) files.push_back(*install.payload);
    const auto record = Platform::InstalledApps::debianRecord(root, install.program, files);
    if (!record) {
        assessment.add(Signal(Severity::caution, "No package record to check it against",
                              "An AppImage or an app unpacked by hand carries no signature or record. Only keep a copy "
                              "you downloaded from the vendor's own site."));
    } else if (record->filesMatch) {
        assessment.add(Signal(Severity::info, "Files match package " + record->package,
                              record->maintainer.value_or("")));
    } else {
        assessment.add(Signal(Severity::danger, "Files differ from what package " + record->package + " installed",
                              "Its code was changed after it was installed. Do not open it; reinstall it from the "
                              "vendor's site."));
    }
    return assessment;
}

}  // namespace

// Passes the known wallet app names to InstalledApps::find and grades each install it returns
// against places.root, keeping find's order.
std::vector<WalletScanner::WalletApp> WalletScanner::installedWalletApps(const Platform::InstalledApps::Places& places) {
    const std::vector<std::string> names(WalletData::applications().begin(), WalletData::applications().end());
    std::vector<WalletApp> apps;
    for (const Install& install : Platform::InstalledApps::find(names, places))
        apps.push_back({Uuid::random(), install.name, install.program.string(), gradeInstall(install, places.root)});
    return apps;
}

}  // namespace korvane
