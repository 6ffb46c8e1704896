// The settings window: a sidebar of five pages (General, Guards, Privacy, Updates, Help) and the
// selected page. Every switch writes through to the store or the feed updater at once; the only
// state of its own is the page shown and, on the Guards page, the trusted background items and
// fingerprinted apps as last read from their monitors.
#pragma once

#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Guards/AppIntegrityMonitor.hpp"
#include "app/Model/KorvaneStore.hpp"

class QButtonGroup;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class ThreatFeedUpdater;

namespace DesignSystem {
class Switch;
class Text;
}  // namespace DesignSystem

class SettingsView : public QWidget {
    Q_OBJECT

public:
    enum class Page { general, guards, privacy, updates, help };

    // What the window reaches beyond the store and the feed updater. A missing function leaves
    // its button inert (or, for privacySettings, absent).
    struct Services {
        // Both block on their monitor's queue; reload() calls them off the main thread.
        std::function<std::vector<std::string>()> trustedPaths;
        std::function<std::vector<AppIntegrityMonitor::BaselineEntry>()> baselineList;
        std::function<void(const std::string& path)> untrust;
        // Forgets the persistence baseline and the app fingerprints.
        std::function<void()> resetBaselines;
        std::function<bool()> accessibilityTrusted;
        std::function<void()> allowAccessibility;
        std::function<void()> showAddressBook, showIncident, showOnboarding;
        std::function<void(const std::string& url)> openURL;
        std::function<void(const std::filesystem::path& item)> reveal;
        // Opens the desktop's privacy settings; empty where the desktop has none.
        std::function<void()> privacySettings;
        std::filesystem::path supportFolder;
        // The operating system's name and version for the issue report.
        std::string systemName;
        int rebuildReloadMs = 2000;
    };

    SettingsView(KorvaneStore& store, ThreatFeedUpdater* feed, Services services, QWidget* parent = nullptr);

    Page page() const { return page_; }
    void setPage(Page page);

    // Reads the trusted items and the fingerprinted apps on a worker thread, then shows them.
    void reload();
    const std::vector<std::string>& trusted() const { return trusted_; }
    const std::vector<AppIntegrityMonitor::BaselineEntry>& apps() const { return apps_; }

    // The "mailto:" address of an issue report: subject "Korvane issue" and a body naming the
    // version, the system and the titles of the 20 newest findings.
    static QUrl issueReport(const std::vector<Finding>& findings, const QString& version, const std::string& systemName,
                            const QString& supportAddress);
    // The publisher's addresses, set when the application is built.
    static QString website();
    static QString supportAddress();

Q_SIGNALS:
    // The trusted items and apps were read again and their rows rebuilt.
    void reloaded();

private:
    QWidget* makeSidebar();
    QWidget* makeGeneral();
    QWidget* makeGuards();
    QWidget* makePrivacy();
    QWidget* makeUpdates();
    QWidget* makeHelp();
    QWidget* guardSwitches(QVBoxLayout* page);
    void showTrusted();
    void showApps();
    void refresh();
    void refreshFeed();
    void open(const std::function<void()>& action);

    KorvaneStore& store_;
    ThreatFeedUpdater* feed_;
    Services services_;
    Page page_ = Page::general;
    std::vector<std::string> trusted_;
    std::vector<AppIntegrityMonitor::BaselineEntry> apps_;

    QButtonGroup* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::map<Settings::Key, DesignSystem::Switch*> switches_;
    std::map<Settings::Key, QWidget*> guardRows_;
    DesignSystem::Switch* launchAtLogin_ = nullptr;
    DesignSystem::Text* historyCount_ = nullptr;
    QPushButton* trustedAddresses_ = nullptr;
    QPushButton* allowAccessibility_ = nullptr;
    QVBoxLayout* trustedRows_ = nullptr;
    QVBoxLayout* appRows_ = nullptr;
    DesignSystem::Text* feedTitle_ = nullptr;
    DesignSystem::Text* feedDetail_ = nullptr;
    QPushButton* updateNow_ = nullptr;
    DesignSystem::Switch* weeklyUpdates_ = nullptr;
};

}  // namespace korvane
