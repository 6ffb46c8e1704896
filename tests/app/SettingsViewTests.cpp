// The settings window: which switches can be used when, the buttons that appear only when needed,
// the lists of the Guards page, the history, the issue report, launch at login and every page's
// look.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <fstream>

#include "StoreFixture.hpp"
#include "app/Guards/ThreatFeedUpdater.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/SettingsView.hpp"

using namespace korvane;
using namespace korvane::test;
using Key = Settings::Key;
using Page = SettingsView::Page;

namespace {

// Collects each message written to the system log so tests can check that nothing was logged.
struct RecordingLog final : Platform::SystemLog {
    void write(std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

// Builds a live SettingsView on a store whose services are lambdas. These lambdas read the
// fixture's fields each time they are called and record every action in events.
class SettingsWindow : public StoreTest {
protected:
    // Each call replaces the store, the feed and the view. It waits until the window is exposed,
    // so visibility checks made afterwards are meaningful.
    SettingsView& build(Platform::LoginItem* loginItem = nullptr) {
        auto o = outlets();
        o.loginItem = loginItem;
        o.log = &log;
        // The login item and the log are wired in before the store is built, because the store
        // receives its outlets only at construction.
        store = std::make_unique<KorvaneStore>(support, makeSettings(), o);
        // The feed updater shares its storage with the store's settings.
        feed = std::make_unique<ThreatFeedUpdater>(settings->storage());
        SettingsView::Services services;
        // Because these capture this and read the fields on each call, a test can change
        // trustedPaths, apps or trusted after build and the next reload sees the change.
        services.trustedPaths = [this] { return trustedPaths; };
        services.baselineList = [this] { return apps; };
        services.untrust = [this](const std::string& path) { events.push_back("untrust " + path); };
        services.resetBaselines = [this] { events.push_back("reset baselines"); };
        services.accessibilityTrusted = [this] { return trusted; };
        services.allowAccessibility = [this] { events.push_back("allow accessibility"); };
        services.showAddressBook = [this] { events.push_back("addresses"); };
        services.openURL = [this](const std::string& url) { events.push_back("open " + url); };
        services.supportFolder = support;
        services.systemName = "Debian GNU/Linux 12 (bookworm)";
        // A short reload delay keeps the wait after a rebuild brief.
        services.rebuildReloadMs = 20;
        view = std::make_unique<SettingsView>(*store, feed.get(), services);
        view->resize(800, 560);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // Finds a descendant of the view by object name, or returns nullptr when there is none.
    template <class T>
    T* child(const QString& name) const {
        return view->findChild<T*>(name);
    }
    // A setting's row is named after the key's name with Row appended; for a key named linkCheckOn
    // this looks up linkCheckOnRow. Its switch carries the plain name.
    QWidget* row(Key key) const { return child<QWidget>(QString::fromLatin1(Settings::name(key).data()) + "Row"); }
    DesignSystem::Switch* toggle(Key key) const {
        return child<DesignSystem::Switch>(QString::fromLatin1(Settings::name(key).data()));
    }
    // The titles of the rows in a card of the Guards page.
    QStringList rowTitles(const char* card) const {
        QStringList titles;
        for (auto* title : child<QWidget>(QString::fromLatin1(card))->findChildren<DesignSystem::Text*>("rowTitle"))
            titles << title->plainText();
        return titles;
    }
    void reloadAndWait() {
        // The spy is created before the page is set, so a reloaded signal that fires immediately
        // is not missed.
        QSignalSpy spy(view.get(), &SettingsView::reloaded);
        view->setPage(Page::guards);
        ASSERT_TRUE(spy.wait(5000));
        spin(10);  // the old rows are deleted
    }

    // Saves a light image and a dark image of the current page, then restores the default palette
    // so later checks run in the light theme.
    void screenshot(const std::string& name) {
        const auto folder = std::filesystem::path(KORVANE_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        // The pause lets pending layout and painting finish before the window is grabbed.
        spin(30);
        view->grab().save(QString::fromStdString((folder / ("settings-" + name + ".png")).string()));
        view->setPalette(darkThemePalette());
        spin(30);
        view->grab().save(QString::fromStdString((folder / ("settings-" + name + "-dark.png")).string()));
        view->setPalette(QPalette());
    }

    RecordingLog log;
    std::vector<std::string> trustedPaths;
    std::vector<AppIntegrityMonitor::BaselineEntry> apps;
    // Read by accessibilityTrusted; false means the accessibility trust is missing.
    bool trusted = false;
    std::unique_ptr<ThreatFeedUpdater> feed;
    std::unique_ptr<SettingsView> view;
};

}  // namespace

// The parts of the clipboard guard can be used only while it is on, the address checks only
// while the address guard is on too; turning them unusable leaves their settings as they were.
TEST_F(SettingsWindow, ClipboardPartsFollowTheirGuards) {
    build();
    view->setPage(Page::guards);
    // The first two fields are the guard states to set; the other three are the expected enabled
    // states of the link check row, the address guard row and its button, and the two address
    // check rows.
    struct Case {
        bool clipboard, addresses;
        bool linkCheck, addressGuard, addressChecks;
    };
    for (const auto& c : {Case{true, true, true, true, true}, Case{true, false, true, true, false},
                          Case{false, true, false, false, false}, Case{false, false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "clipboard " << c.clipboard << " addresses " << c.addresses);
        store->setSetting(Key::clipboardGuardOn, c.clipboard);
        store->setSetting(Key::addressGuardOn, c.addresses);
        EXPECT_EQ(row(Key::linkCheckOn)->isEnabled(), c.linkCheck);
        EXPECT_EQ(row(Key::addressGuardOn)->isEnabled(), c.addressGuard);
        EXPECT_EQ(child<QPushButton>("trustedAddresses")->isEnabled(), c.addressGuard);
        EXPECT_EQ(row(Key::unknownAddressNoticeOn)->isEnabled(), c.addressChecks);
        EXPECT_EQ(row(Key::copyHijackCheckOn)->isEnabled(), c.addressChecks);
        for (const Key always : {Key::downloadGuardOn, Key::clipboardGuardOn, Key::persistenceOn, Key::integrityOn,
                                 Key::promptWatchOn})
            EXPECT_TRUE(row(always)->isEnabled());
        // Disabling a row never changes the stored value; both settings keep their default of true
        // throughout the loop.
        EXPECT_TRUE(store->setting(Key::linkCheckOn));
        EXPECT_TRUE(store->setting(Key::unknownAddressNoticeOn));
    }
    store->setSetting(Key::clipboardGuardOn, true);
    // Clicking the switch flips the stored setting from true to false through the view.
    toggle(Key::clipboardGuardOn)->click();
    EXPECT_FALSE(store->setting(Key::clipboardGuardOn));
    toggle(Key::notificationsOn)->click();
    EXPECT_FALSE(store->setting(Key::notificationsOn));
}

TEST_F(SettingsWindow, AllowAccessibilityOnlyWhileTheCheckIsOnAndTrustIsMissing) {
    build();
    view->setPage(Page::guards);
    auto* allow = child<QPushButton>("allowAccessibility");
    for (const auto& [on, isTrusted, shown] :
         {std::tuple{false, false, false}, std::tuple{true, true, false}, std::tuple{true, false, true}}) {
        trusted = isTrusted;
        store->setSetting(Key::copyHijackCheckOn, on);
        view->setPage(Page::guards);  // the trust is read whenever the page is shown
        EXPECT_EQ(allow->isVisible(), shown) << on << isTrusted;
    }
    screenshot("guards-allow");
    // Allowing reads the trust again: granted, the button goes.
    trusted = true;
    allow->click();
    // The click goes through the allowAccessibility service before the trust is read again.
    EXPECT_EQ(events.back(), "allow accessibility");
    EXPECT_FALSE(allow->isVisible());
}

TEST_F(SettingsWindow, UntrustRemovesItsRowAndRebuildReloadsBothLists) {
    trustedPaths = {"/home/u/.config/autostart/helper.desktop", "/home/u/.config/systemd/user/sync.service"};
    // One fingerprinted app whose row title is expected to be its name followed by its version.
    apps = {{"Ledger Live", "/opt/ledger-live", "Ledger SAS", "2.81.0", Date::fromUnix(1767225600)}};
    build();
    reloadAndWait();
    // Trusted items are titled by the file name alone, not by the full path.
    EXPECT_EQ(rowTitles("trustedItems"), (QStringList{"helper.desktop", "sync.service"}));
    // The rebuild action is itself a row of this card, so it follows the apps.
    EXPECT_EQ(rowTitles("fingerprintedApps"), (QStringList{"Ledger Live 2.81.0", "Rebuild all baselines"}));
    screenshot("guards");

    // The first untrust button belongs to the first row, which is helper.desktop.
    child<QWidget>("trustedItems")->findChild<QPushButton*>("untrust")->click();
    spin(10);
    EXPECT_EQ(events.back(), "untrust /home/u/.config/autostart/helper.desktop");
    // The row goes away at once, without a reload, because the services still return both paths.
    EXPECT_EQ(rowTitles("trustedItems"), (QStringList{"sync.service"}));

    // The data is emptied before the rebuild, so the reload that follows shows the empty
    // placeholders.
    trustedPaths.clear();
    apps.clear();
    // The spy exists before the click, so the delayed reload cannot be missed.
    QSignalSpy spy(view.get(), &SettingsView::reloaded);
    child<QPushButton>("rebuildBaselines")->click();
    EXPECT_EQ(events.back(), "reset baselines");
    ASSERT_TRUE(spy.wait(5000));
    spin(10);
    EXPECT_EQ(rowTitles("trustedItems"), (QStringList{"None"}));
    // An empty app list shows a None yet row, but the rebuild row stays.
    EXPECT_EQ(rowTitles("fingerprintedApps"), (QStringList{"None yet", "Rebuild all baselines"}));
    screenshot("guards-empty");
}

TEST_F(SettingsWindow, ClearHistoryLeavesAnEmptyLog) {
    build();
    // Three silent reports give the history three entries without showing any panel.
    for (int i = 0; i < 3; ++i) store->report(finding(Severity::caution, "Unknown wallet address"), Presentation::silent);
    // The entry count is the last rowDescription on the General page; the same widget is checked
    // again after clearing.
    auto* count = child<QWidget>("generalPage")->findChildren<DesignSystem::Text*>("rowDescription").back();
    EXPECT_TRUE(count->plainText().startsWith("3 entries."));
    screenshot("general");
    child<QPushButton>("clearHistory")->click();
    // The clear is written in the background, so the file is read only after pending writes
    // finish.
    store->waitForWrites();
    EXPECT_TRUE(count->plainText().startsWith("0 entries."));
    EXPECT_TRUE(fileFindings().empty());
}

// The report names the version, the system and the 20 newest alerts, newest first.
TEST_F(SettingsWindow, IssueReportListsTheTwentyNewestAlerts) {
    for (const int count : {0, 25}) {
        std::vector<Finding> findings;
        // Counting down puts Alert 25 first. Odd numbers are danger and even numbers are info, so
        // 25 gives Danger and 24 gives Info.
        for (int i = count; i >= 1; --i)
            findings.push_back(finding(i % 2 ? Severity::danger : Severity::info, "Alert " + std::to_string(i)));
        const QUrl url = SettingsView::issueReport(findings, "1.4.0", "Debian GNU/Linux 12 (bookworm)",
                                                   "support@example.org");
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), "support@example.org");
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue("subject"), "Korvane issue");
        // Decoding fully turns percent escapes back into newlines and other characters before the
        // text is compared.
        const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
        const QString head = "Describe what happened:\n\n\n\n---\nKorvane 1.4.0, Debian GNU/Linux 12 (bookworm)\n"
                             "Recent alerts:\n";
        ASSERT_TRUE(body.startsWith(head)) << body.toStdString();
        // Skipping empty parts drops the trailing newline, so each remaining line is one alert.
        const QStringList lines = body.mid(head.size()).split('\n', Qt::SkipEmptyParts);
        if (count == 0) {
            // With no findings, nothing at all follows the Recent alerts heading.
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        ASSERT_EQ(lines.size(), 20);
        EXPECT_EQ(lines.front(), "- [Danger] Alert 25");
        EXPECT_EQ(lines[1], "- [Info] Alert 24");
        // Twenty lines from Alert 25 down end at Alert 6, which is even and therefore Info.
        EXPECT_EQ(lines.back(), "- [Info] Alert 6");
    }
    // Characters that mean something in a query stay inside the body.
    const QUrl url = SettingsView::issueReport({finding(Severity::caution, "a&b=c+d #e")}, "", "", "s@example.org");
    EXPECT_TRUE(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded).endsWith("- [Caution] a&b=c+d #e"));
    // An empty version and an empty system name are written as dev and unknown system.
    EXPECT_TRUE(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded).contains("Korvane dev, unknown system"));
}

// An entry left by an earlier install is no error: the switch turns on and nothing is logged;
// switching off removes the entry.
TEST_F(SettingsWindow, LaunchOnStartupWritesAndRemovesTheAutostartEntry) {
    const auto entry = support / "autostart" / "korvane.desktop";
    std::filesystem::create_directories(entry.parent_path());
    // The existing entry is marked hidden and points to another executable.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=/old/place/korvane\nHidden=true\n";
    const auto loginItem = Platform::makeLoginItem(entry, "/usr/bin/korvane");
    build(loginItem.get());
    auto* launch = child<DesignSystem::Switch>("launchAtLogin");
    // Because the entry is hidden, the switch starts off even though the file exists.
    EXPECT_FALSE(launch->isChecked());
    launch->click();
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(store->launchAtLogin());
    EXPECT_TRUE(log.lines.empty());
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The new entry's Exec line points to the given executable, in quotes.
    EXPECT_NE(text.find("Exec=\"/usr/bin/korvane\""), std::string::npos) << text;
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    // Switching off deletes the file rather than marking it hidden.
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(SettingsWindow, PagesAndTheirLinks) {
    build();
    for (const auto& [page, title, name] : {std::tuple{Page::privacy, "Privacy", "privacy"},
                                            std::tuple{Page::updates, "Updates", "updates"},
                                            std::tuple{Page::help, "Help", "help"}}) {
        // Each page has a navigation button named page- followed by its title.
        child<QAbstractButton>(QStringLiteral("page-") + QString::fromLatin1(title))->click();
        EXPECT_EQ(view->page(), page);
        screenshot(name);
    }
    child<QPushButton>("checkForUpdates")->click();
    // Checking for updates opens the download page of the website instead of fetching anything
    // itself.
    EXPECT_EQ(events.back(), "open " + SettingsView::website().toStdString() + "/download");
    child<QPushButton>("terms")->click();
    EXPECT_EQ(events.back(), "open " + SettingsView::website().toStdString() + "/terms");
    child<QPushButton>("reportIssue")->click();
    // Only the start of the URL is compared, because the body depends on the alerts in the store.
    EXPECT_EQ(events.back().rfind("open mailto:" + SettingsView::supportAddress().toStdString() + "?subject=", 0), 0u);
    // Without a desktop settings program the permissions row has no button that would do nothing.
    EXPECT_EQ(child<QPushButton>("openSystemSettings"), nullptr);
    // The privacy headline tells of the one download instead of promising no connection at all.
    const QString headline = child<DesignSystem::Text>("privacyHeadline")->plainText();
    EXPECT_FALSE(headline.contains("never opens a network connection"));
    EXPECT_TRUE(headline.contains("threat list"));
}
