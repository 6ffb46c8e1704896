// The menu window's content: whether the computer is protected, the newest unread alert, the five
// guards with the clipboard options, the threat list's state, the tools, recent activity, and
// Settings and Quit. Everything shown is read from the store; refresh() rebuilds what changed
// whenever the store says so.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/Model/KorvaneStore.hpp"
#include "app/UI/DesignSystem.hpp"
#include "core/LinkAnalyzer.hpp"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class MenuView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 400;
    static constexpr int kActivityRows = 40;
    static constexpr int kActivityHeight = 190;

    // What the menu reaches beyond the store. A missing function leaves its control inert.
    struct Actions {
        std::function<void()> showSettings, showScan, showAddressBook, showIncident, showOnboarding, quit;
        std::function<void(const WarningModel&)> showPanel;
        // Asks the user for one file ("Choose a file to check"); nullopt when cancelled.
        std::function<std::optional<std::string>()> chooseFile;
        // Inspects the chosen file and reports it as a finding with a panel.
        std::function<void(const std::string& path)> inspectFile;
        std::function<std::string()> feedStatusTitle, feedStatusDetail;
        std::function<bool()> accessibilityTrusted;
        std::function<void()> requestAccessibility;
    };

    MenuView(KorvaneStore& store, Actions actions, QWidget* parent = nullptr);

    // The header pill's word and colour, and the sentence under the header. Both count the guards
    // that run, and say so while the welcome tour is unfinished (nothing runs then).
    static std::pair<QString, DesignSystem::Tone> overall(const KorvaneStore& store);
    static QString statusLine(const KorvaneStore& store);
    static QString statusLine(int runningGuardCount);
    // The headline of a link check.
    static QString linkHeadline(const LinkVerdict& verdict);
    // Trims the text and analyses the first link found in it (or the text itself when it holds
    // none); nullopt for text that is only white space.
    static std::optional<LinkVerdict> checkLink(const QString& text);

    // Re-reads the store. Connected to the store's change signals; while the menu is hidden it
    // waits until the menu shows.
    void refresh();
    // Re-reads the store now, shown or not.
    void rebuild();
    // The link checker: toggled by "Check a link", run by "Check" or Return.
    void toggleLinkCheck();
    void runLinkCheck();
    void pickFile();

Q_SIGNALS:
    // Something the user did wants the popup out of the way (a window or panel opens).
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeBanner();
    QWidget* makeGuards();
    QWidget* makeTools();
    QWidget* makeActivity();
    QWidget* makeFooter();
    void refreshBanner();
    void refreshActivity();
    void refreshLinkResult();
    void review(const std::string& findingId);
    void run(const std::function<void()>& action);

    KorvaneStore& store_;
    Actions actions_;
    bool stale_ = true;

    DesignSystem::IconTile* headerTile_ = nullptr;
    DesignSystem::Pill* pill_ = nullptr;
    DesignSystem::Text* statusLine_ = nullptr;
    QPushButton* finishSetup_ = nullptr;

    DesignSystem::Card* banner_ = nullptr;
    QLabel* bannerSymbol_ = nullptr;
    DesignSystem::Text* bannerTitle_ = nullptr;
    DesignSystem::Text* bannerSubtitle_ = nullptr;
    QPushButton* reviewButton_ = nullptr;
    QPushButton* markAllButton_ = nullptr;
    std::string bannerFindingId_;

    std::vector<std::pair<Settings::Key, DesignSystem::GuardRow*>> guardRows_;
    std::vector<std::pair<Settings::Key, QCheckBox*>> optionBoxes_;
    QPushButton* allowAccessibility_ = nullptr;
    DesignSystem::Text* feedTitle_ = nullptr;
    QLabel* feedMark_ = nullptr;

    QWidget* linkChecker_ = nullptr;
    QLineEdit* linkField_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QWidget* linkResult_ = nullptr;
    std::optional<LinkVerdict> linkVerdict_;

    QPushButton* clearButton_ = nullptr;
    QWidget* quiet_ = nullptr;
    QScrollArea* activityScroll_ = nullptr;
    QWidget* activityList_ = nullptr;
};

}  // namespace korvane
