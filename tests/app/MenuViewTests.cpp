// The menu window: its rules, its banner and list, the link checker, and how it looks.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTest>

#include "StoreFixture.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/MenuView.hpp"
#include "app/UI/MenuWindow.hpp"
#include "app/UI/TrayController.hpp"

using namespace korvane;
using namespace korvane::test;
using Key = Settings::Key;
using Tone = DesignSystem::Tone;

namespace {

QPalette darkPalette() {
    QPalette p;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, QColor(32, 32, 35));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(235, 235, 240));
    return p;
}

class Menu : public StoreTest {
protected:
    // The menu of a store whose welcome tour is finished and whose guards were started, unless
    // `setupDone` is false (first run: nothing started).
    MenuView& build(bool setupDone = true) {
        makeStore();
        if (setupDone) {
            settings->setOnboardingDone(true);
            store->start();
        }
        MenuView::Actions actions;
        actions.showOnboarding = [this] { events.push_back("onboarding"); };
        actions.showPanel = [this](const WarningModel& m) { events.push_back("panel " + m.title); };
        actions.showAddressBook = [this] { events.push_back("addresses"); };
        actions.feedStatusTitle = [] { return std::string("Updated 2 days ago"); };
        actions.feedStatusDetail = [] { return std::string("1,204 entries"); };
        view = std::make_unique<MenuView>(*store, actions);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    template <class T>
    T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    QString pillText() const { return child<DesignSystem::Pill>("overall")->text(); }
    QString status() const { return child<DesignSystem::Text>("statusLine")->plainText(); }
    bool visible(const char* name) const { return child<QWidget>(name)->isVisible(); }

    void screenshot(const std::string& name) {
        const auto folder = std::filesystem::path(KORVANE_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const auto grab = [&](const std::string& file) {
            spin(30);  // let the layouts settle
            view->adjustSize();
            spin(30);
            view->grab().save(QString::fromStdString((folder / file).string()));
        };
        grab("menu-" + name + ".png");
        view->setPalette(darkPalette());
        grab("menu-" + name + "-dark.png");
        view->setPalette(QPalette());
    }

    std::unique_ptr<MenuView> view;
};

}  // namespace

TEST_F(Menu, HeaderFollowsGuardsAndUnreadAlerts) {
    struct Case {
        std::vector<Key> off;
        std::vector<Severity> unread;
        const char* pill;
        Tone tone;
        const char* status;
        const char* screenshot;
    };
    const Case cases[] = {
        {{}, {}, "Protected", Tone::green, "You will only hear from Korvane when something is wrong.", "protected"},
        {{Key::integrityOn, Key::promptWatchOn}, {}, "Partly protected", Tone::orange,
         "2 guards are off. Open Settings to turn them on.", "partly"},
        {{Key::downloadGuardOn}, {}, "Partly protected", Tone::orange, "1 guard is off. Open Settings to turn it on.",
         nullptr},
        {{Key::downloadGuardOn, Key::clipboardGuardOn, Key::persistenceOn, Key::integrityOn, Key::promptWatchOn},
         {},
         "Guards off",
         Tone::grey,
         "All guards are off.",
         "guards-off"},
        {{}, {Severity::caution}, "Review alerts", Tone::orange, nullptr, "review-alerts"},
        {{Key::downloadGuardOn}, {Severity::caution, Severity::danger}, "Needs attention", Tone::red, nullptr,
         "needs-attention"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        view.reset();
        store.reset();
        settings.reset();
        SetUp();
        build();
        for (const Key key : c.off) store->setSetting(key, false);
        // Switches off count as off whatever else the user changed.
        store->setSetting(Key::linkCheckOn, false);
        for (const Severity s : c.unread) store->report(finding(s, "Copied address was swapped"), Presentation::silent);
        EXPECT_EQ(pillText().toStdString(), c.pill);
        EXPECT_EQ(child<DesignSystem::Pill>("overall")->tone(), c.tone);
        if (c.status) {
            EXPECT_EQ(status().toStdString(), c.status);
        }
        if (c.screenshot) screenshot(c.screenshot);
    }
}

// Before the welcome tour is finished no guard runs, whatever the switches say: the menu says so
// and leads back to the tour, and claims protection only once the guards were started.
TEST_F(Menu, UntilSetupIsFinishedNothingClaimsProtection) {
    build(false);
    EXPECT_EQ(pillText(), QStringLiteral("Setup unfinished"));
    EXPECT_EQ(status(), QStringLiteral("No guard is running yet. Finish the setup to turn them on."));
    ASSERT_TRUE(visible("finishSetup"));
    screenshot("setup-unfinished");
    child<QPushButton>("finishSetup")->click();
    EXPECT_EQ(events.back(), "onboarding");

    // Finished but not started yet (the moment between the two): nothing runs, nothing protected.
    settings->setOnboardingDone(true);
    view->rebuild();
    EXPECT_EQ(pillText(), QStringLiteral("Guards off"));
    EXPECT_FALSE(visible("finishSetup"));
    store->start();
    EXPECT_EQ(pillText(), QStringLiteral("Protected"));
    EXPECT_EQ(status(), QStringLiteral("You will only hear from Korvane when something is wrong."));
}

TEST_F(Menu, BannerShowsTheNewestUnreadAlertAndMarkAllFromTwo) {
    build();
    EXPECT_FALSE(visible("banner"));
    EXPECT_TRUE(visible("quiet"));
    store->report(finding(Severity::info, "Checked a link"), Presentation::silent);
    EXPECT_FALSE(visible("banner"));  // info arrives acknowledged

    store->report(finding(Severity::caution, "Unknown wallet address"), Presentation::silent);
    EXPECT_TRUE(visible("banner"));
    EXPECT_FALSE(visible("markAll"));
    screenshot("banner-one");

    store->report(finding(Severity::danger, "Do not paste this into Terminal"), Presentation::silent);
    EXPECT_EQ(child<DesignSystem::Text>("bannerTitle")->plainText(), QStringLiteral("Do not paste this into Terminal"));
    ASSERT_TRUE(visible("markAll"));
    EXPECT_EQ(child<QPushButton>("markAll")->toolTip(), QStringLiteral("Mark all 2 alerts as seen"));
    screenshot("banner-two");

    child<QPushButton>("review")->click();
    EXPECT_EQ(events, std::vector<std::string>{"panel Do not paste this into Terminal"});
    ASSERT_TRUE(waitFor([&] { return store->unacknowledgedCount() == 1; }));
    EXPECT_EQ(child<DesignSystem::Text>("bannerTitle")->plainText(), QStringLiteral("Unknown wallet address"));

    child<QPushButton>("markAll")->click();  // hidden, but its action is acknowledgeAll
    EXPECT_EQ(store->unacknowledgedCount(), 0);
    EXPECT_FALSE(visible("banner"));
}

TEST_F(Menu, ActivityListsTheNewest40AndInfoInRegularWeight) {
    build();
    for (int i = 0; i < 200; ++i) store->report(finding(Severity::caution, "Finding " + std::to_string(i)), Presentation::silent);
    store->report(finding(Severity::info, "Verified Zoom link"), Presentation::silent);
    const auto rows = child<QWidget>("activityList")->findChildren<QWidget*>(QStringLiteral("findingRow"));
    ASSERT_EQ(rows.size(), 40);
    const auto titles = child<QWidget>("activityList")->findChildren<DesignSystem::Text*>(QStringLiteral("findingTitle"));
    EXPECT_EQ(titles[0]->plainText(), QStringLiteral("Verified Zoom link"));
    EXPECT_EQ(titles[0]->font().weight(), QFont::Normal);
    EXPECT_EQ(titles[1]->plainText(), QStringLiteral("Finding 199"));
    EXPECT_EQ(titles[1]->font().weight(), QFont::DemiBold);
    EXPECT_LE(child<QScrollArea>("activity")->height(), MenuView::kActivityHeight);
    screenshot("activity");

    // A click on a row does what "Review" does.
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(events.back(), "panel Finding 199");

    child<QPushButton>("clear")->click();
    EXPECT_TRUE(store->findings().empty());
    EXPECT_TRUE(visible("quiet"));
}

TEST_F(Menu, LinkCheckerAnalysesOnlyTheLinkInASentence) {
    build();
    view->toggleLinkCheck();
    auto* field = child<QLineEdit>("linkField");
    auto* check = child<QPushButton>("check");
    field->setText(QStringLiteral("   \t "));
    EXPECT_FALSE(check->isEnabled());

    const auto verdict = MenuView::checkLink(QStringLiteral("Join the call at https://zoom.us/j/123456789 at noon"));
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->url, "https://zoom.us/j/123456789");
    EXPECT_FALSE(MenuView::checkLink(QStringLiteral(" \n ")));

    field->setText(QStringLiteral("Join the call at https://zoom.us/j/123456789 at noon"));
    EXPECT_TRUE(check->isEnabled());
    check->click();
    EXPECT_EQ(child<DesignSystem::Text>("linkHeadline")->plainText(), MenuView::linkHeadline(*verdict));
    EXPECT_TRUE(store->findings().empty());  // the checker reports nothing
    field->setText(QStringLiteral("https://zoom-us.meeting-join.com/j/1"));
    check->click();
    screenshot("link-checker");
}

TEST_F(Menu, SwitchesAndOptionsWriteTheirSettings) {
    build();
    auto* rows = child<QWidget>("guards");
    rows->findChild<DesignSystem::GuardRow*>(QStringLiteral("persistenceOn"))->toggle()->click();
    EXPECT_FALSE(store->setting(Key::persistenceOn));
    EXPECT_EQ(pillText(), QStringLiteral("Partly protected"));
    child<QCheckBox>("autoClearSecrets")->click();
    EXPECT_FALSE(store->setting(Key::autoClearSecrets));
    // An option's caption is a wrapping label beside its box (a box's own text is cut in the
    // narrow column); a click on it toggles the box.
    QTest::mouseClick(child<DesignSystem::Text>("autoClearSecretsCaption"), Qt::LeftButton);
    EXPECT_TRUE(store->setting(Key::autoClearSecrets));
    EXPECT_FALSE(child<QPushButton>("allowAccessibility")->isVisible());
    child<QCheckBox>("copyHijackCheckOn")->click();
    EXPECT_TRUE(child<QPushButton>("allowAccessibility")->isVisible());  // not trusted here
    child<QPushButton>("editList")->click();
    EXPECT_EQ(events.back(), "addresses");
    EXPECT_EQ(child<DesignSystem::Text>("feedStatus")->plainText(), QStringLiteral("Updated 2 days ago"));
}

// On a short screen (1024x600 with a 27-pixel panel) the menu window is as tall as the available
// area and its column scrolls to everything, Quit included; on a tall one it is exactly the menu
// with no scroll bar.
TEST_F(Menu, WindowScrollsOnlyWhenTheScreenIsShorterThanTheMenu) {
    makeStore();
    MenuView::Actions actions;
    actions.feedStatusTitle = [] { return std::string("Updated 2 days ago"); };
    auto* menu = new MenuView(*store, actions);
    MenuWindow window(menu);
    store->report(finding(Severity::caution, "Unknown wallet address"), Presentation::silent);
    store->report(finding(Severity::danger, "Do not paste this into Terminal"), Presentation::silent);
    for (int i = 0; i < 6; ++i) store->report(finding(Severity::info, "Checked a link"), Presentation::silent);
    menu->rebuild();
    const int natural = window.naturalHeight();
    ASSERT_GT(natural, 700);

    const QRect tall(0, 0, 1920, 1200);
    window.fitInto(tall);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(MenuView::kWidth, natural));
    EXPECT_FALSE(window.scrollArea()->verticalScrollBar()->isVisible());

    const QRect shortScreen(0, 27, 1024, 573);
    window.move(600, 500);  // where a bottom-right tray would put it
    window.fitInto(shortScreen);
    ASSERT_TRUE(waitFor([&] { return window.scrollArea()->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(window.height(), shortScreen.height());
    const QRect placed(window.pos(), window.size());
    EXPECT_TRUE(shortScreen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                               << placed.height();
    EXPECT_EQ(menu->width(), MenuView::kWidth);  // the bar sits beside the column
    auto* quit = menu->findChild<QPushButton*>(QStringLiteral("quit"));
    const auto shown = [&](QWidget* w) {
        const QRect inViewport(w->mapTo(window.scrollArea()->viewport(), QPoint()), w->size());
        return window.scrollArea()->viewport()->rect().contains(inViewport);
    };
    EXPECT_FALSE(shown(quit));
    window.scrollArea()->ensureWidgetVisible(quit);
    EXPECT_TRUE(shown(quit));
    const auto folder = std::filesystem::path(KORVANE_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    window.grab().save(QString::fromStdString((folder / "menu-short-screen.png").string()));
    window.setPalette(darkPalette());
    spin(30);
    window.grab().save(QString::fromStdString((folder / "menu-short-screen-dark.png").string()));
    window.setPalette(QPalette());

    // Back on a tall screen, and after the alerts are gone, the window is the menu again.
    window.fitInto(tall);
    EXPECT_FALSE(window.scrollArea()->verticalScrollBar()->isVisible());
    store->acknowledgeAll();
    store->clear();
    EXPECT_TRUE(waitFor([&] { return window.height() == window.naturalHeight(); }));
    EXPECT_LT(window.height(), natural);
}

TEST(MenuPopup, StaysInsideTheAvailableArea) {
    const QRect area(0, 27, 1366, 741);  // 1366x768 under a top panel
    const QSize size(400, 741);
    struct Case {
        const char* name;
        QRect anchor;
        QSize size;
        QPoint expected;
    };
    const Case cases[] = {
        {"icon in a top panel", QRect(1000, 2, 22, 22), QSize(400, 500), QPoint(810, 27)},
        {"icon at the right edge", QRect(1340, 2, 22, 22), QSize(400, 500), QPoint(966, 27)},
        {"icon in a bottom panel", QRect(700, 770, 22, 22), QSize(400, 500), QPoint(510, 266)},
        {"menu as tall as the area", QRect(1340, 770, 22, 22), size, QPoint(966, 27)},
        {"icon at the left edge", QRect(0, 2, 22, 22), QSize(400, 500), QPoint(0, 27)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = TrayController::popupPosition(c.anchor, c.size, area);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(area.contains(QRect(at, c.size)));
    }
}
