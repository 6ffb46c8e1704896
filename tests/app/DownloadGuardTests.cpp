#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTest.hpp"
#include "GuardTestSupport.hpp"
#include "app/Guards/DownloadGuard.hpp"

using namespace korvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Two watched folders and stand-in tools; delays short enough that no test waits long.
struct Folders {
    explicit Folders(const std::string& name) : root(freshFolder(name)) {
        fs::create_directories(downloads);
        fs::create_directories(desktop);
        fs::create_directories(toolData);
        setenv("KORVANE_STANDIN_DATA", toolData.c_str(), 1);
    }
    DownloadGuard::Settings settings(std::chrono::milliseconds eventDelay = 80ms,
                                     std::chrono::milliseconds recheckDelay = 200ms) const {
        DownloadGuard::Settings s;
        s.folders = {downloads, desktop};
        s.tools = Inspector::Tools::inFolder(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools");
        s.eventDelay = eventDelay;
        s.recheckDelay = recheckDelay;
        return s;
    }
    fs::path root;
    fs::path downloads = root / "Downloads";
    fs::path desktop = root / "Desktop";
    fs::path toolData = root / "tools";
};

}  // namespace

TEST(DownloadGuard, ReportsOnlyNewFinishedFilesOfRunnableKinds) {
    Folders folders("kinds");
    writeFile(folders.downloads / "old-installer.pkg", "present before the start");
    DownloadGuard guard(folders.settings());
    Recorder recorder(guard);
    guard.start();
    guard.start();  // idempotent
    ASSERT_TRUE(guard.isRunning());  // the folders are listed and watched

    // A browser download under its temporary name, then renamed to its final one.
    writeFile(folders.downloads / "setup.dmg.crdownload", "half");
    writeFile(folders.downloads / "setup.dmg.crdownload", std::string(4096, 'd'));
    fs::rename(folders.downloads / "setup.dmg.crdownload", folders.downloads / "setup.dmg");
    writeFile(folders.desktop / "notes.txt", "text");
    writeFile(folders.desktop / "photo.jpg", "jpeg");
    writeFile(folders.desktop / "tool.jar", "jar");
    writeFile(folders.desktop / "movie.mp4.part", "partial");
    writeFile(folders.downloads / "old-installer.pkg", "touched, still not new", true);

    ASSERT_TRUE(recorder.waitForCount(2));
    spin(800);  // several re-check periods: nothing else may arrive
    std::set<std::string> paths;
    for (const Reported& r : recorder.reports) {
        EXPECT_EQ(r.finding.source, FindingSource::download);
        paths.insert(*r.finding.path);
    }
    EXPECT_EQ(recorder.reports.size(), 2u) << ::testing::PrintToString(recorder.titles());
    EXPECT_EQ(paths, (std::set<std::string>{(folders.downloads / "setup.dmg").string(),
                                            (folders.desktop / "tool.jar").string()}));
    for (const Reported& r : recorder.reports)
        if (r.finding.path == (folders.desktop / "tool.jar").string()) {
            EXPECT_EQ(r.finding.title, "Check tool.jar before opening");
            EXPECT_EQ(r.presentation, Presentation::notify);
        }
}

TEST(DownloadGuard, AGrowingFileIsInspectedOnceItStopsGrowing) {
    Folders folders("growing");
    DownloadGuard guard(folders.settings(50ms, 300ms));
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    const fs::path file = folders.downloads / "big.zip";
    // Grows for several re-check periods; each re-check sees another size.
    const QDeadlineTimer growing(1500);
    while (!growing.hasExpired()) {
        writeFile(file, std::string(1000, 'z'), true);
        spin(15);
    }
    EXPECT_TRUE(recorder.reports.empty()) << "inspected while still growing";
    ASSERT_TRUE(recorder.waitForCount(1));
    spin(700);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].finding.title, "big.zip looks legitimate");
    EXPECT_EQ(recorder.reports[0].presentation, Presentation::silent);
}

TEST(DownloadGuard, ABurstOfEventsGivesOneScan) {
    Folders folders("burst");
    // A second scan right after the first would see equal sizes and inspect at once; one scan
    // leaves the files waiting for the long re-check.
    DownloadGuard guard(folders.settings(100ms, 2500ms));
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    for (int i = 0; i < 20; ++i) writeFile(folders.downloads / ("f" + std::to_string(i) + ".sh"), "echo");
    spin(1500);
    EXPECT_TRUE(recorder.reports.empty());
    ASSERT_TRUE(recorder.waitForCount(20));
    EXPECT_EQ(recorder.reports.front().finding.title.rfind("Do not open f", 0), 0u);
    EXPECT_EQ(recorder.reports.front().presentation, Presentation::panel);
}

TEST(DownloadGuard, NothingIsScannedAfterStopAndARestartCountsNewFilesAsPresent) {
    Folders folders("stop");
    // The re-check is far enough off that a slow machine (a sanitizer build, a loaded CI) still
    // stops the guard before it runs.
    DownloadGuard guard(folders.settings(80ms, 1000ms));
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    writeFile(folders.downloads / "a.command", "echo a");
    spin(150);  // the first scan has run: a re-check is pending
    guard.stop();
    EXPECT_FALSE(guard.isRunning());
    writeFile(folders.downloads / "b.command", "echo b");
    spin(1300);
    EXPECT_TRUE(recorder.reports.empty());

    guard.start();
    ASSERT_TRUE(guard.isRunning());
    writeFile(folders.downloads / "c.command", "echo c");
    ASSERT_TRUE(recorder.waitForCount(1));
    spin(500);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].finding.path, (folders.downloads / "c.command").string());
}

TEST(DownloadGuard, AFolderThatCannotBeWatchedIsLoggedAndTheOtherStillWatched) {
    Folders folders("unwatchable");
    LinesLog log;
    DownloadGuard::Settings settings = folders.settings();
    settings.folders = {folders.root / "missing", folders.desktop};
    settings.log = &log;
    DownloadGuard guard(settings);
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    writeFile(folders.desktop / "run.py", "print()");
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Korvane: cannot watch " + (folders.root / "missing").string() + " (permission?)"});
}

TEST(DownloadGuard, CheckingAFileByHandIsAlwaysAPanel) {
    Folders folders("manual");
    writeFile(folders.root / "notes.txt", "plain text");
    DownloadGuard guard(folders.settings());
    Recorder recorder(guard);
    guard.inspectNow(folders.root / "notes.txt");  // works while the guard is stopped too
    ASSERT_TRUE(recorder.waitForCount(1));
    const Reported& r = recorder.reports[0];
    EXPECT_EQ(r.finding.source, FindingSource::manual);
    EXPECT_EQ(r.presentation, Presentation::panel);
    EXPECT_EQ(r.finding.severity, Severity::info);
    EXPECT_EQ(r.finding.title, "notes.txt looks legitimate");
    EXPECT_EQ(r.finding.subtitle, "No warning signs found.");
}

TEST(DownloadGuard, TitlesSubtitlesAndPresentationsFollowTheVerdict) {
    const Signal from(Severity::info, "Downloaded from example.com", "https://example.com/z.pkg");
    const Signal genuine(Severity::info, "Genuine Zoom, signed by Zoom", "");
    const Signal notarized(Severity::info, "Notarized by Apple, signed by X", "");
    const Signal odd(Severity::caution, "Java program", "");
    const Signal bad(Severity::danger, "Not signed by any developer", "");
    struct Case {
        std::vector<Signal> signals;
        bool manual;
        std::string title, subtitle;
        Presentation presentation;
    };
    const Case cases[] = {
        {{from, odd, bad}, false, "Do not open z.pkg", "Java program", Presentation::panel},
        {{from, odd}, false, "Check z.pkg before opening", "Java program", Presentation::notify},
        {{from, genuine}, false, "z.pkg looks legitimate", "Genuine Zoom, signed by Zoom", Presentation::silent},
        {{from, notarized}, true, "z.pkg looks legitimate", "Notarized by Apple, signed by X", Presentation::panel},
        {{from}, false, "z.pkg looks legitimate", "Downloaded from example.com", Presentation::silent},
        {{}, false, "z.pkg looks legitimate", "No warning signs found.", Presentation::silent},
    };
    for (const Case& c : cases) {
        Assessment verdict;
        for (const Signal& s : c.signals) verdict.add(s);
        const auto [finding, presentation] = DownloadGuard::findingFor("/d/z.pkg", verdict, c.manual);
        EXPECT_EQ(finding.title, c.title);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        EXPECT_EQ(presentation, c.presentation) << c.title;
        EXPECT_EQ(finding.source, c.manual ? FindingSource::manual : FindingSource::download);
        EXPECT_EQ(finding.signals, verdict.sorted());
        EXPECT_EQ(finding.path, "/d/z.pkg");
    }
    // Danger and caution without a warning of their own fall back to fixed texts: not reachable
    // through an assessment, whose severity comes from its warnings.
}

TEST(DownloadGuard, BundlesCompareByWholeSecondsOfTheirModificationTime) {
    Folders folders("sizes");
    const fs::path bundle = folders.downloads / "Tool.APP";
    fs::create_directories(bundle / "Contents");
    const auto when = fs::file_time_type::clock::now() - 3h;
    fs::last_write_time(bundle, when);
    const auto seconds =
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(when).time_since_epoch()).count();
    EXPECT_EQ(DownloadGuard::sizeOf(bundle), seconds);
    writeFile(folders.downloads / "a.zip", "12345");
    EXPECT_EQ(DownloadGuard::sizeOf(folders.downloads / "a.zip"), 5);
    EXPECT_EQ(DownloadGuard::sizeOf(folders.downloads / "gone.zip"), -1);
    EXPECT_EQ(DownloadGuard::sizeOf(folders.downloads / "gone.app"), 0);
}

// Firefox's order of operations: an empty file under the final name, the content written to
// "name.part" beside it (for longer than a re-check period), then the .part renamed over the
// placeholder. The finished file is inspected once; the placeholder never is.
TEST(DownloadGuard, FirefoxPlaceholderWaitsForTheRenameThatFinishesIt) {
    Folders folders("firefox");
    DownloadGuard guard(folders.settings(50ms, 150ms));
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    const fs::path final = folders.downloads / "tool.sh";
    const fs::path part = folders.downloads / "tool.sh.part";
    writeFile(final, "");
    writeFile(part, "");
    const QDeadlineTimer writing(900);  // six re-check periods
    while (!writing.hasExpired()) {
        writeFile(part, "echo still arriving\n", true);
        spin(20);
    }
    EXPECT_TRUE(recorder.reports.empty()) << "the empty placeholder was inspected";
    fs::rename(part, final);
    ASSERT_TRUE(recorder.waitForCount(1));
    spin(600);
    ASSERT_EQ(recorder.reports.size(), 1u) << ::testing::PrintToString(recorder.titles());
    EXPECT_EQ(recorder.reports[0].finding.title, "Do not open tool.sh");
    EXPECT_EQ(recorder.reports[0].finding.path, final.string());
}

// A program is watched by its first bytes even without a telling extension; other unknown files
// are not, and an empty one is looked at again once it has content.
TEST(DownloadGuard, ProgramsWithoutAnExtensionAreWatchedByTheirFirstBytes) {
    Folders folders("elf");
    DownloadGuard guard(folders.settings(50ms, 150ms));
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());
    writeFile(folders.downloads / "notes", "just text");
    writeFile(folders.downloads / "zoom-client", "");
    spin(400);
    fs::remove(folders.downloads / "zoom-client");
    fs::copy_file("/bin/true", folders.downloads / "zoom-client");
    ASSERT_TRUE(recorder.waitForCount(1));
    spin(500);
    ASSERT_EQ(recorder.reports.size(), 1u) << ::testing::PrintToString(recorder.titles());
    EXPECT_EQ(recorder.reports[0].finding.path, (folders.downloads / "zoom-client").string());
    EXPECT_EQ(recorder.reports[0].finding.severity, Severity::danger);  // claims Zoom from nowhere
}
