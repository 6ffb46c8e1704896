// The app integrity monitor on a Linux system laid out below a temporary root: a wallet app
// installed by dpkg from a package built here, an AppImage in ~/Applications and an Electron app
// unpacked by hand under /opt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTest.hpp"
#include "app/Guards/AppIntegrityMonitor.hpp"
#include "app/System/Shell.hpp"

using namespace korvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string elf(const std::string& tag) {
    std::ifstream in("/bin/true", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) + tag;
}

class Installs : public ::testing::Test {
protected:
    fs::path root = testHome() / "linux-root";
    fs::path home = testHome() / "linux-home";
    fs::path state = testHome() / "linux-integrity.json";
    fs::path exodus = root / "opt/Exodus/exodus";
    fs::path exodusAsar = root / "opt/Exodus/resources/app.asar";
    fs::path electrum = home / "Applications/Electrum-4.5.5-x86_64.AppImage";
    fs::path ledger = root / "opt/Ledger Live/ledger-live";
    fs::path ledgerAsar = root / "opt/Ledger Live/resources/app.asar";
    std::vector<std::pair<Finding, Presentation>> found;

    void SetUp() override {
        for (const fs::path& p : {root, home, state}) fs::remove_all(p);
        for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
            fs::create_directories(root / folder);
        write(root / "var/lib/dpkg/status", "");
        installExodus("1.0", "exodus 1.0", "asar 1.0");
        std::string appImage = elf("electrum 4.5.5");
        appImage.replace(8, 3, std::string("AI\x02", 3));
        write(electrum, appImage);
        write(ledger, elf("ledger live"));
        write(ledgerAsar, "ledger asar");
        write(root / "opt/Ledger Live/chrome-sandbox", "not a program");
    }

    // A package built by dpkg-deb and installed by dpkg below root: program, app.asar, desktop entry.
    void installExodus(const std::string& version, const std::string& code, const std::string& asar) {
        const fs::path tree = testHome() / ("exodus-" + version);
        fs::remove_all(tree);
        write(tree / "DEBIAN/control", "Package: exodus\nVersion: " + version +
                                           "\nArchitecture: all\nMaintainer: Exodus Movement <support@exodus.com>\n"
                                           "Description: wallet\n");
        write(tree / "opt/Exodus/exodus", elf(code));
        fs::permissions(tree / "opt/Exodus/exodus", fs::perms::owner_exec, fs::perm_options::add);
        write(tree / "opt/Exodus/resources/app.asar", asar);
        write(tree / "usr/share/applications/exodus.desktop",
              "[Desktop Entry]\nType=Application\nName=Exodus\nExec=\"/opt/Exodus/exodus\" %U\n");
        const fs::path deb = testHome() / ("exodus-" + version + ".deb");
        Shell::Result r = Shell::run("/usr/bin/dpkg-deb", {"--root-owner-group", "-Zgzip", "--build", tree.string(), deb.string()},
                                     std::nullopt, 60);
        ASSERT_EQ(r.status, 0) << r.err();
        r = Shell::run("/usr/bin/dpkg", {"--root=" + root.string(), "--force-not-root", "--force-script-chrootless",
                                         "-i", deb.string()},
                       std::nullopt, 60);
        ASSERT_EQ(r.status, 0) << r.out() << r.err();
    }

    std::unique_ptr<AppIntegrityMonitor> monitor() {
        AppIntegrityMonitor::Settings settings;
        settings.tools = Inspector::Tools::inFolder(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools");
        settings.checkInterval = 1h;
        settings.clock = [] { return Date{800'000'000}; };
        settings.folders = {root / "Applications"};
        settings.stateFile = state;
        settings.places = {root, home};
        auto m = std::make_unique<AppIntegrityMonitor>(settings);
        QObject::connect(m.get(), &AppIntegrityMonitor::finding, m.get(),
                         [this](Finding f, Presentation p) { found.emplace_back(std::move(f), p); });
        return m;
    }

    // Runs a check and returns the findings it reported.
    std::vector<std::pair<Finding, Presentation>> check(AppIntegrityMonitor& m) {
        found.clear();
        m.checkNow();
        spin(30);
        return found;
    }

    std::map<std::string, bool> tampered(AppIntegrityMonitor& m) {
        std::map<std::string, bool> out;
        for (const auto& s : m.currentStatus()) out[s.name] = s.tampered;
        return out;
    }
};

}  // namespace

TEST_F(Installs, FoundWhereLinuxPutsThemAndFirstSeenSilently) {
    auto m = monitor();
    m->start();
    std::vector<std::tuple<std::string, std::string, std::string>> list;
    for (const auto& e : m->baselineList()) list.emplace_back(e.name, e.path, e.version);
    spin(30);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(list, (std::vector<std::tuple<std::string, std::string, std::string>>{
                        {"Electrum", electrum.string(), "?"},
                        {"Exodus", exodus.string(), "1.0"},
                        {"Ledger Live", ledger.string(), "?"}}));
    const auto stored = AppIntegrityMonitor::decode([&] {
        std::ifstream in(state);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_TRUE(stored.contains(exodus.string()));
    EXPECT_EQ(stored.at(exodus.string()).package, "exodus");
    EXPECT_TRUE(stored.at(exodus.string()).payloadHash);
}

TEST_F(Installs, PackageRecordTellsAnUpgradeFromTampering) {
    auto m = monitor();
    m->start();
    EXPECT_TRUE(check(*m).empty());

    // The program rewritten in place: dpkg's record does not explain it.
    write(exodus, elf("exodus patched"));
    EXPECT_TRUE(tampered(*m).at("Exodus"));
    for (int round = 0; round < 2; ++round) {  // reported again until accepted or undone
        const auto reports = check(*m);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first.title, "Wallet app tampered with: Exodus");
        EXPECT_EQ(reports[0].first.severity, Severity::danger);
        EXPECT_EQ(reports[0].second, Presentation::panel);
    }

    // A real upgrade: new version, new record.
    installExodus("2.0", "exodus 2.0", "asar 2.0");
    auto reports = check(*m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first.title, "Exodus updated");
    EXPECT_EQ(reports[0].first.subtitle, "Files match what package exodus installed, version 2.0");
    EXPECT_EQ(reports[0].second, Presentation::silent);
    EXPECT_TRUE(check(*m).empty());

    // Only app.asar rewritten: tampering all the same.
    write(exodusAsar, "asar with a stealer");
    EXPECT_TRUE(tampered(*m).at("Exodus"));
    reports = check(*m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first.title, "Wallet app tampered with: Exodus");
}

TEST_F(Installs, CopiesWithoutARecordAskTheUserAndAnAsarChangeIsTampering) {
    auto m = monitor();
    m->start();
    EXPECT_TRUE(check(*m).empty());

    std::string appImage = elf("electrum 4.6.0");
    appImage.replace(8, 3, std::string("AI\x02", 3));
    write(electrum, appImage);
    write(ledgerAsar, "ledger asar with a stealer");
    const auto status = tampered(*m);
    EXPECT_TRUE(status.at("Electrum"));
    EXPECT_TRUE(status.at("Ledger Live"));
    EXPECT_FALSE(status.at("Exodus"));

    auto reports = check(*m);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first.title, "Wallet app changed: Electrum");
    EXPECT_EQ(reports[0].first.severity, Severity::caution);
    EXPECT_EQ(reports[0].second, Presentation::panel);
    EXPECT_EQ(reports[1].first.title, "Wallet app tampered with: Ledger Live");
    EXPECT_EQ(reports[1].first.severity, Severity::danger);

    // "I updated it myself" accepts the new AppImage; the tampered folder is still reported.
    m->acceptCurrent(electrum.string());
    reports = check(*m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first.title, "Wallet app tampered with: Ledger Live");

    // Removed: forgotten at the next check.
    fs::remove(electrum);
    check(*m);
    EXPECT_FALSE(tampered(*m).contains("Electrum"));
}

TEST(IntegrityFingerprint, OlderStateFilesWithoutTheNewKeysStillRead) {
    const auto baseline = AppIntegrityMonitor::decode(
        R"({"/Applications/Exodus.app":{"executableHash":"ab","teamID":"T","recordedAt":5.5}})");
    const auto& fp = baseline.at("/Applications/Exodus.app");
    EXPECT_EQ(fp.payloadHash, std::nullopt);
    EXPECT_EQ(fp.package, std::nullopt);
    AppIntegrityMonitor::Fingerprint withPayload = fp;
    withPayload.payloadHash = "cd";
    withPayload.package = "exodus";
    EXPECT_EQ(AppIntegrityMonitor::decode(AppIntegrityMonitor::encode({{"/p", withPayload}})).at("/p"), withPayload);
}

// A Flatpak app is vouched for by a new deployed commit; code that changes under the same commit is
// tampering.
TEST_F(Installs, FlatpakUpdatesAreNewCommits) {
    const fs::path app = root / "var/lib/flatpak/app/com.sparrowwallet.Sparrow";
    const fs::path branch = app / "x86_64/stable";
    auto deploy = [&](const std::string& commit, const std::string& code) {
        write(branch / commit / "files/bin/sparrow", elf(code));
        write(branch / commit / "metadata", "[Application]\nname=com.sparrowwallet.Sparrow\ncommand=sparrow\n");
        fs::remove(branch / "active");
        fs::create_directory_symlink(commit, branch / "active");
    };
    deploy("1111aaaa", "sparrow 1.8");
    fs::create_directory_symlink("x86_64/stable", app / "current");
    write(root / "var/lib/flatpak/exports/share/applications/com.sparrowwallet.Sparrow.desktop",
          "[Desktop Entry]\nName=Sparrow\nExec=/usr/bin/flatpak run --branch=stable --arch=x86_64 "
          "--command=sparrow com.sparrowwallet.Sparrow\n");
    const std::string program = (app / "current/active/files/bin/sparrow").string();

    auto m = monitor();
    m->start();
    EXPECT_TRUE(check(*m).empty());
    std::vector<std::string> names;
    for (const auto& e : m->baselineList()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Electrum", "Exodus", "Ledger Live", "Sparrow"}));

    write(branch / "1111aaaa/files/bin/sparrow", elf("sparrow patched"));
    auto reports = check(*m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first.title, "Wallet app tampered with: Sparrow");
    EXPECT_EQ(reports[0].first.path, program);

    deploy("2222bbbb", "sparrow 1.9");
    reports = check(*m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first.title, "Sparrow updated");
    EXPECT_EQ(reports[0].first.subtitle, "Flatpak deployed a new commit of com.sparrowwallet.Sparrow");
    EXPECT_TRUE(check(*m).empty());
}

// A desktop entry that starts a shell wrapper (through env) is followed to the program the wrapper
// runs (its exec line, with the wrapper's own assignments put in); other paths it names are not it.
TEST_F(Installs, ADesktopEntryIsFollowedThroughItsWrapper) {
    write(root / "opt/electrum-wallet/electrum-bin", elf("electrum"));
    write(root / "opt/electrum-wallet/gdb", elf("a debugger named before the program"));
    write(root / "usr/bin/electrum", "#!/bin/sh\nexport PYTHONPATH=/opt/electrum-wallet/lib\nAPP=electrum\n"
                                     "[ -n \"$DEBUG\" ] && GDB=/opt/electrum-wallet/gdb\n"
                                     "LIBDIR=\"/opt/$APP-wallet\"\nexec ${LIBDIR}/$APP-bin \"$@\"\n");
    write(root / "usr/share/applications/electrum.desktop",
          "[Desktop Entry]\nName=Electrum\nExec=env QT_QPA_PLATFORM=xcb electrum %u\n");
    std::vector<std::string> programs;
    for (const auto& install : Platform::InstalledApps::find({"Electrum"}, {root, home}))
        programs.push_back(install.program.string());
    EXPECT_EQ(programs, (std::vector<std::string>{(root / "opt/electrum-wallet/electrum-bin").string(), electrum.string()}));
}
