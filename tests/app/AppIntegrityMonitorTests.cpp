/*
 * Exercises the app integrity monitor against fake bundles built under a temporary root. The
 * Integrity fixture writes each bundle's Info.plist and executable, files the codesign and spctl
 * answers for each bundle name, and collects every finding the monitor emits. Most tests start a
 * monitor, wait for its first check through baselineList, change bundles on disk, then call
 * checkNow and inspect the findings and the JSON baseline the monitor saves. Updates signed by the
 * same team become the baseline quietly. Changed code without a valid same-team signature raises a
 * danger panel at every check until it is accepted or reset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTest.hpp"
#include "app/Guards/AppIntegrityMonitor.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Platform/Platform.hpp"
#include "core/Crypto.hpp"

using namespace korvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Fingerprint = AppIntegrityMonitor::Fingerprint;

namespace {

// Authority line and team given to signedBy. The baseline keeps this authority verbatim, while the
// list shows only the developer name between the prefix and the parenthesised team.
const std::string kExodusSigner = "Developer ID Application: Exodus Movement, Inc. (EXODUS1234)";

// Reads the whole file as bytes. A missing file yields an empty string, so an absent calls.log or
// state file reads as empty.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so bundle contents and answer files can land in a freshly
// wiped tree; any existing file is overwritten.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Lowercase-hex SHA-256 of the bytes, the form that executableHash in saved fingerprints is
// compared against.
std::string sha256(const std::string& bytes) {
    Crypto::Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.finalHex();
}

// Fake bundles under a temporary root, the stand-in codesign and spctl answering for them, and the
// findings a monitor reports.
class Integrity : public ::testing::Test {
protected:
    // Acts as the filesystem root for Platform::folders. The system folder is therefore
    // root/Applications, while the user folder lies directly in the test home.
    fs::path root = testHome() / "root";
    fs::path system = root / "Applications";
    fs::path user = testHome() / "Applications";
    // Folder of per-tool answer files, passed to the fixture tools through KORVANE_STANDIN_DATA.
    fs::path data = testHome() / "standin";
    // Where the monitor saves its baseline. SetUp deletes it so every run starts at first sight.
    fs::path state = AppPaths::support() / "app-integrity.json";
    // Every emitted finding in arrival order, paired with how it was to be presented.
    std::vector<std::pair<Finding, Presentation>> found;

    // Wipes earlier bundles, answers and baseline before recreating the folders. The case loops
    // call SetUp again per case for this reason.
    void SetUp() override {
        for (const fs::path& p : {root, user, data, state}) fs::remove_all(p);
        fs::create_directories(system);
        fs::create_directories(user);
        fs::create_directories(data / "codesign");
        fs::create_directories(data / "spctl");
        setenv("KORVANE_STANDIN_DATA", data.c_str(), 1);
        Platform::folders().setRoot(root);
    }
    // Restores the real root and drops the variable so later suites see real folders.
    void TearDown() override {
        Platform::folders().setRoot("/");
        unsetenv("KORVANE_STANDIN_DATA");
    }

    // Uses the fixture tools and a frozen clock, so every recordedAt equals Date{800'000'000}.
    std::unique_ptr<AppIntegrityMonitor> monitor(AppIntegrityMonitor::Settings settings = {}) {
        settings.tools = Inspector::Tools::inFolder(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools");
        // An interval left at 120 000 ms is raised to an hour so the timer never fires mid-test;
        // an explicit setting such as 20 ms is kept.
        if (settings.checkInterval == 120'000ms) settings.checkInterval = 1h;
        settings.clock = [] { return Date{800'000'000}; };
        auto m = std::make_unique<AppIntegrityMonitor>(settings);
        // The monitor is the connection's context, so the connection ends when the monitor is
        // destroyed and found only grows while it lives.
        QObject::connect(m.get(), &AppIntegrityMonitor::finding, m.get(),
                         [this](Finding f, Presentation p) { found.emplace_back(std::move(f), p); });
        return m;
    }

    // Lets queued findings arrive.
    void settle() { spin(30); }

    // Writes a minimal bundle whose plist names main as the executable and holds code as its
    // bytes. The version key is written only when a version is given; a nullopt shows as "?" in
    // the baseline list.
    static void bundle(const fs::path& app, const std::string& code, std::optional<std::string> version = "1.0") {
        std::ostringstream plist;
        plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              << "<key>CFBundleExecutable</key><string>main</string>";
        if (version) plist << "<key>CFBundleShortVersionString</key><string>" << *version << "</string>";
        plist << "</dict></plist>\n";
        write(app / "Contents/Info.plist", plist.str());
        write(app / "Contents/MacOS/main", code);
    }

    // Answers are keyed by the bundle's file name, not its path, so both copies of a bundle with
    // the same name share them.
    void answer(const std::string& tool, const std::string& app, const std::string& err, int status) {
        write(data / tool / (app + ".err"), err);
        write(data / tool / (app + ".status"), std::to_string(status));
    }
    // Developer ID style report with a two-level authority chain and the team, exit status 0.
    void signedBy(const std::string& app, const std::string& authority, const std::string& team) {
        answer("codesign", app,
               "Identifier=com.example\nAuthority=" + authority + "\nAuthority=Developer ID Certification Authority\n"
               "TeamIdentifier=" + team + "\n",
               0);
    }
    void adHoc(const std::string& app) {
        answer("codesign", app, read(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools/reports/codesign-adhoc.err"), 0);
    }
    // Accepted exits with 0, rejected with 3.
    void gatekeeper(const std::string& app, bool accepted) {
        answer("spctl", app, accepted ? "accepted\nsource=Developer ID\n" : "rejected\n", accepted ? 0 : 3);
    }

    // Decodes with the monitor's own decoder, keyed by bundle path.
    std::map<std::string, Fingerprint> stored() const { return AppIntegrityMonitor::decode(read(state)); }
    std::string exodus() const { return (system / "Exodus.app").string(); }
};

}  // namespace

// Notes.app is not recorded, while both copies of the wallet are: three entries. The user copy has
// no version key and no signer answer (the answer is keyed by name, so it still reads as signed).
TEST_F(Integrity, FirstSightIsSilentAndRecordsEveryCopyInBothFolders) {
    bundle(system / "Exodus.app", "exodus v1");
    bundle(user / "Exodus.app", "exodus v1 (user copy)", std::nullopt);
    bundle(system / "zoom.us.app", "zoom");
    bundle(system / "Notes.app", "not watched");
    signedBy("Exodus.app", kExodusSigner, "EXODUS1234");
    auto m = monitor();
    m->start();
    // baselineList returns after the initial check, so it doubles as the wait for start.
    const auto list = m->baselineList();
    settle();
    EXPECT_TRUE(found.empty());

    const auto saved = stored();
    ASSERT_EQ(saved.size(), 3u);
    const Fingerprint& fp = saved.at(exodus());
    EXPECT_EQ(fp.executableHash, sha256("exodus v1"));
    EXPECT_EQ(fp.teamID, "EXODUS1234");
    EXPECT_EQ(fp.authority, kExodusSigner);
    EXPECT_EQ(fp.version, "1.0");
    EXPECT_EQ(saved.at((user / "Exodus.app").string()).executableHash, sha256("exodus v1 (user copy)"));
    // Gatekeeper is asked only about changed code.
    EXPECT_EQ(read(data / "calls.log").find("spctl"), std::string::npos);

    using Entry = AppIntegrityMonitor::BaselineEntry;
    const Date at{800'000'000};
    EXPECT_EQ(fp.recordedAt, at);
    // The unsigned app shows "unsigned" as developer, and the copy without a version shows "?".
    EXPECT_EQ(list, (std::vector<Entry>{
                        {"Exodus", (user / "Exodus.app").string(), "Exodus Movement, Inc.", "?", at},
                        {"Exodus", exodus(), "Exodus Movement, Inc.", "1.0", at},
                        {"zoom.us", (system / "zoom.us.app").string(), "unsigned", "1.0", at},
                    }));
}

// Walks four version pairs. The subtitle gains ", version X" only when the versions differ, a
// missing one shown as "?": 1.0 to 1.1 adds "1.1", 1.0 to nothing adds "?", and two equal or two
// missing versions add nothing.
TEST_F(Integrity, UpdateBySameDeveloperBecomesTheBaselineQuietly) {
    struct Case {
        std::optional<std::string> before, after;
        std::string subtitle;
    };
    const std::vector<Case> cases{
        {"1.0", "1.1", "Signature still valid, same developer, version 1.1"},
        {"1.0", "1.0", "Signature still valid, same developer"},
        {"1.0", std::nullopt, "Signature still valid, same developer, version ?"},
        {std::nullopt, std::nullopt, "Signature still valid, same developer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        // SetUp runs again so each case starts from an empty baseline and fresh answers.
        SetUp();
        found.clear();
        bundle(system / "Exodus.app", "exodus v1", c.before);
        signedBy("Exodus.app", kExodusSigner, "EXODUS1234");
        gatekeeper("Exodus.app", true);
        auto m = monitor();
        m->start();
        m->baselineList();  // the initial check has run
        bundle(system / "Exodus.app", "exodus v2", c.after);
        m->checkNow();
        // The second check finds nothing: the update became the baseline on the first, so exactly
        // one finding arrives.
        m->checkNow();
        settle();
        ASSERT_EQ(found.size(), 1u);
        const Finding& f = found[0].first;
        EXPECT_EQ(found[0].second, Presentation::silent);
        EXPECT_EQ(f.severity, Severity::info);
        EXPECT_EQ(f.source, FindingSource::persistence);
        EXPECT_EQ(f.title, "Exodus updated");
        EXPECT_EQ(f.subtitle, c.subtitle);
        EXPECT_EQ(f.path, exodus());
        EXPECT_EQ(f.signals, (std::vector<Signal>{Signal(Severity::info, "Signed by Exodus Movement, Inc.", "")}));
        EXPECT_EQ(stored().at(exodus()).executableHash, sha256("exodus v2"));
    }
}

// Each case changes the code and then breaks the signature in a different way. Every check repeats
// the same danger panel, and the baseline keeps the old digest.
TEST_F(Integrity, CodeWithoutAValidSignatureOfTheSameDeveloperIsTamperingAtEveryCheck) {
    struct Case {
        std::string name;
        std::function<void()> sign;
        std::string why;
    };
    const std::vector<Case> cases{
        {"ad hoc", [&] { adHoc("Exodus.app"); }, "no longer validly signed"},
        {"unsigned", [&] { fs::remove(data / "codesign/Exodus.app.status"); }, "no longer validly signed"},
        {"other team",
         [&] {
             signedBy("Exodus.app", "Developer ID Application: Drainer Labs (DRAIN99999)", "DRAIN99999");
             gatekeeper("Exodus.app", true);
         },
         "now signed by someone else (Drainer Labs)"},
        {"same team, refused by the system", [&] { gatekeeper("Exodus.app", false); }, "no longer validly signed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        found.clear();
        bundle(system / "Exodus.app", "exodus v1");
        signedBy("Exodus.app", kExodusSigner, "EXODUS1234");
        auto m = monitor();
        m->start();
        m->baselineList();
        bundle(system / "Exodus.app", "exodus with a drainer");
        c.sign();
        m->checkNow();
        // Tampered code never becomes the baseline, so the second check raises the same finding
        // again: two in total.
        m->checkNow();
        settle();
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].first.title, found[1].first.title);
        const Finding& f = found[0].first;
        EXPECT_EQ(found[0].second, Presentation::panel);
        EXPECT_EQ(f.severity, Severity::danger);
        EXPECT_EQ(f.title, "Wallet app tampered with: Exodus");
        EXPECT_EQ(f.subtitle, "Code changed without a valid developer signature");
        EXPECT_EQ(f.path, exodus());
        EXPECT_EQ(f.signals,
                  (std::vector<Signal>{
                      Signal(Severity::danger, "Exodus was modified and its signature no longer checks out",
                             "The app's code changed but it is " + c.why +
                                 ". Malware replaces wallet apps with copies that ask for your recovery phrase on "
                                 "the next launch."),
                      Signal(Severity::danger, "Do not open Exodus and do not enter a recovery phrase anywhere",
                             "Move funds to a new wallet from a clean device, then delete this app and reinstall it "
                             "from the vendor's site."),
                      Signal(Severity::info, "Previously signed by", kExodusSigner),
                  }));
        EXPECT_EQ(stored().at(exodus()).executableHash, sha256("exodus v1"));
    }
}

// Neither bundle has a signer, so changed code cannot match a developer and both count as
// tampered.
TEST_F(Integrity, AcceptingTheCurrentCopyOrResettingQuietsTheWarning) {
    bundle(system / "Exodus.app", "exodus v1");
    bundle(system / "Electrum.app", "electrum v1");
    auto m = monitor();
    m->start();
    m->baselineList();
    bundle(system / "Exodus.app", "exodus v2");
    bundle(system / "Electrum.app", "electrum v2");
    m->checkNow();
    settle();
    ASSERT_EQ(found.size(), 2u);  // unsigned before and after: both tampered

    // Takes only this path's current copy as its baseline; the other bundle stays flagged on the
    // next check.
    m->acceptCurrent(exodus());
    m->checkNow();
    settle();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].first.title, "Wallet app tampered with: Electrum");
    EXPECT_EQ(stored().at(exodus()).executableHash, sha256("exodus v2"));
    // An earlier "Previously signed by" is absent when the baseline had no signer.
    EXPECT_EQ(found[2].first.signals.size(), 2u);

    // Re-records every bundle as it is now without emitting anything, so the next check finds no
    // change.
    m->resetBaseline();
    m->checkNow();
    settle();
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(stored().at((system / "Electrum.app").string()).executableHash, sha256("electrum v2"));

    // A path that is no bundle changes nothing.
    m->acceptCurrent((system / "Missing.app").string());
    // Still two entries: the missing path was not added.
    EXPECT_EQ(m->baselineList().size(), 2u);
}

// Both copies start identical. Only the patched user copy is flagged, and once it is deleted and
// reinstalled, the same patched code is recorded silently as new.
TEST_F(Integrity, CopiesInBothFoldersAreTrackedApartAndAReinstallIsAFirstSight) {
    bundle(system / "Exodus.app", "exodus v1");
    bundle(user / "Exodus.app", "exodus v1");
    auto m = monitor();
    m->start();
    m->baselineList();
    bundle(user / "Exodus.app", "exodus patched");
    m->checkNow();
    settle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first.path, (user / "Exodus.app").string());

    fs::remove_all(user / "Exodus.app");
    m->checkNow();
    // The check drops the entry of the deleted bundle.
    EXPECT_EQ(m->baselineList().size(), 1u);
    bundle(user / "Exodus.app", "exodus patched");
    m->checkNow();
    settle();
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(m->baselineList().size(), 2u);
}

// currentStatus hashes executables against the baseline without asking codesign or spctl. It is
// true only for a readable executable whose digest differs: the signed update is true, while the
// unchanged app and the one without an executable are false.
TEST_F(Integrity, CurrentStatusComparesDigestsOnly) {
    bundle(system / "Exodus.app", "exodus v1");
    bundle(system / "Electrum.app", "electrum v1");
    bundle(system / "Sparrow.app", "sparrow v1");
    signedBy("Exodus.app", kExodusSigner, "EXODUS1234");
    gatekeeper("Exodus.app", true);
    auto m = monitor();
    m->start();
    m->baselineList();
    // A proper update no check has seen yet, an unreadable executable, an unchanged app.
    bundle(system / "Exodus.app", "exodus v2");
    fs::remove(system / "Electrum.app/Contents/MacOS/main");
    EXPECT_EQ(m->currentStatus(),
              (std::vector<AppIntegrityMonitor::Status>{{"Electrum", (system / "Electrum.app").string(), false},
                                                        {"Exodus", exodus(), true},
                                                        {"Sparrow", (system / "Sparrow.app").string(), false}}));
    // The unreadable bundle keeps its entry through a check.
    m->checkNow();
    // A bundle whose executable cannot be read keeps its stored fingerprint.
    EXPECT_EQ(m->baselineList().size(), 3u);
}

TEST_F(Integrity, BaselineSurvivesARestartAndAnUnreadableFileStartsAfresh) {
    bundle(system / "Exodus.app", "exodus v1");
    monitor()->start();  // destroyed at once: the start still runs to the end
    ASSERT_EQ(stored().size(), 1u);
    bundle(system / "Exodus.app", "exodus v2");
    {
        auto m = monitor();
        m->start();
        m->baselineList();
        settle();
    }
    // The second monitor loads the saved v1 baseline and flags the v2 code.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first.title, "Wallet app tampered with: Exodus");

    found.clear();
    // A fingerprint that is a bare number makes the file undecodable. The monitor discards it and
    // records the current v2 code silently.
    write(state, "{\"/Applications/Exodus.app\": 7}");
    auto m = monitor();
    m->start();
    m->baselineList();
    settle();
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(stored().at(exodus()).executableHash, sha256("exodus v2"));
}

// acceptCurrent before start loads the saved baseline and replaces only the named entry; the other
// keeps its old digest.
TEST_F(Integrity, AcceptingWhileStoppedKeepsEveryOtherFingerprint) {
    bundle(system / "Exodus.app", "exodus v1");
    bundle(system / "Electrum.app", "electrum v1");
    monitor()->start();
    ASSERT_EQ(stored().size(), 2u);

    // "I updated it myself" pressed while the guard is off.
    bundle(system / "Exodus.app", "exodus v2");
    bundle(system / "Electrum.app", "electrum patched");
    auto m = monitor();
    m->acceptCurrent(exodus());
    // Accepting did not start a check: both entries remain as loaded.
    EXPECT_EQ(m->baselineList().size(), 2u);
    const auto saved = stored();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at(exodus()).executableHash, sha256("exodus v2"));
    EXPECT_EQ(saved.at((system / "Electrum.app").string()).executableHash, sha256("electrum v1"));

    // Started later, the changed Electrum is still caught.
    m->start();
    m->baselineList();
    settle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first.title, "Wallet app tampered with: Electrum");
}

// The first part relies on a folder event alone, since the timer is an hour. The second part
// relies on the timer alone, then checks that stop ends the findings.
TEST_F(Integrity, ChecksAfterAFolderChangesAndOnTheTimer) {
    AppIntegrityMonitor::Settings settings;
    settings.eventDelay = 10ms;
    auto m = monitor(settings);
    m->start();
    m->baselineList();
    bundle(user / "Telegram.app", "telegram");
    // A new bundle in the user folder is recorded after the 10 ms event delay.
    EXPECT_TRUE(waitFor([&] { return m->baselineList().size() == 1; }));
    m.reset();

    settings.checkInterval = 20ms;
    auto timed = monitor(settings);
    bundle(system / "Exodus.app", "exodus v1");
    timed->start();
    timed->baselineList();
    // Rewrites only the executable, so the next 20 ms timer check reports a change.
    write(system / "Exodus.app/Contents/MacOS/main", "exodus v2");
    EXPECT_TRUE(waitFor([&] { return !found.empty(); }));
    timed->stop();
    // Called after stop so that any check still running completes before the count is taken; 100
    // ms later no finding was added.
    timed->baselineList();
    settle();
    const std::size_t seen = found.size();
    spin(100);
    EXPECT_EQ(found.size(), seen);
}

// fingerprint is called directly with the answer folder pointed at fp, which holds no codesign
// answers, so the team ID stays empty.
TEST(IntegrityFingerprint, NamesTheExecutableOnlyInsideTheBundle) {
    const fs::path app = testHome() / "fp" / "Frame.app";
    fs::remove_all(app.parent_path());
    write(app / "Contents/MacOS/Frame", "frame");
    const Inspector::Tools tools = Inspector::Tools::inFolder(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools");
    setenv("KORVANE_STANDIN_DATA", (testHome() / "fp").c_str(), 1);
    // Without an Info.plist the executable is named after the bundle.
    const auto fp = AppIntegrityMonitor::fingerprint(app, tools, Date{5});
    ASSERT_TRUE(fp);
    EXPECT_EQ(fp->executableHash, sha256("frame"));
    EXPECT_FALSE(fp->version);
    EXPECT_FALSE(fp->teamID);
    EXPECT_EQ(fp->recordedAt, Date{5});

    write(testHome() / "fp" / "secret", "outside");
    write(app / "Contents/Info.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
          "<string>../../../secret</string></dict></plist>");
    // An executable name that leads out of the bundle gives no fingerprint, even though the target
    // file exists.
    EXPECT_FALSE(AppIntegrityMonitor::fingerprint(app, tools, Date{5}));
    // A path that is not a bundle folder gives no fingerprint.
    EXPECT_FALSE(AppIntegrityMonitor::fingerprint(app / "Contents/MacOS/Frame", tools, Date{5}));
    unsetenv("KORVANE_STANDIN_DATA");
}
