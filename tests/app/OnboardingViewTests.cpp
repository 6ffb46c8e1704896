// The welcome tour: its footer on every step, the permission lines, the address step and opening
// at login, and how each step looks.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>

#include "StoreFixture.hpp"
#include "app/Guards/AddressBook.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/OnboardingView.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

// A login item that always succeeds and never writes the error string. It only remembers the last
// value, so tests read `on` to see what the view registered.
struct FakeLoginItem final : Platform::LoginItem {
    bool setEnabled(bool enabled, std::string&) override {
        on = enabled;
        return true;
    }
    bool isEnabled() const override { return on; }
    bool on = false;
};

class Tour : public StoreTest {
protected:
    // Each call makes a fresh store, address book and view. The lambdas read the fixture's
    // listable and notifications fields at call time, so tests can change the answers after
    // building. The short recheck interval keeps the folder waits brief. The build waits for the
    // window to be exposed so that clicks and grabs act on a laid-out widget.
    OnboardingView& build() {
        auto o = outlets();
        o.loginItem = &loginItem;
        store = std::make_unique<KorvaneStore>(support, makeSettings(), o);
        book = std::make_unique<AddressBook>(support / "address-book.json");
        OnboardingView::Services services;
        // Adds go through the real address book, so tests can count its entries and see its
        // duplicate and validity messages.
        services.addAddress = [this](const std::string& label, const std::string& address) {
            return book->add(label, address);
        };
        services.downloads = support / "Downloads";
        services.desktop = support / "Desktop";
        // A folder counts as listable only while the test has put it in `listable`.
        services.canList = [this](const std::filesystem::path& folder) { return listable.count(folder) > 0; };
        services.notificationsAllowed = [this] { return notifications; };
        services.folderRecheckMs = 10;
        // The finish callback only logs "finish". Tests check that it fires once, and only from
        // the last step.
        view = std::make_unique<OnboardingView>(*store, services, [this] { events.push_back("finish"); });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    template <class T>
    T* child(const char* name) const {
        // Finds widgets by object name and returns nullptr when no child has that name.
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* primary() const { return child<QPushButton>("primary"); }
    bool backShown() const { return child<QPushButton>("back")->isVisible(); }
    // Permission lines are named permission0, permission1 and so on, in their order on the step.
    QWidget* line(int index) const { return child<QWidget>(("permission" + std::to_string(index)).c_str()); }
    // Shown on its line (the line itself may be on a step not shown now).
    bool allowed(int index) const { return !line(index)->findChild<QWidget*>("allowed")->isHidden(); }
    // Returns an empty string while the status area is hidden, which tells "no message" apart from
    // any message text.
    QString status() const {
        return child<QWidget>("addStatus")->isVisible() ? child<DesignSystem::Text>("addStatusText")->plainText()
                                                         : QString();
    }
    void typeAddress(const QString& text) {
        child<QLineEdit>("address")->setText(text);
    }

    // Saves a light and a dark grab under the build directory, then restores the default palette
    // so later checks start from the light theme. The 30 ms spins give the widgets a chance to
    // repaint before each grab.
    void screenshot(const std::string& name) {
        const auto folder = std::filesystem::path(KORVANE_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        spin(30);
        view->grab().save(QString::fromStdString((folder / ("onboarding-" + name + ".png")).string()));
        view->setPalette(darkThemePalette());
        spin(30);
        view->grab().save(QString::fromStdString((folder / ("onboarding-" + name + "-dark.png")).string()));
        view->setPalette(QPalette());
    }

    FakeLoginItem loginItem;
    std::unique_ptr<AddressBook> book;
    std::set<std::filesystem::path> listable;
    bool notifications = false;
    std::unique_ptr<OnboardingView> view;
};

// Two distinct wallet addresses that the address step accepts. Both are saved in one test, so they
// must stay different from each other.
const char* const kBtc = "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq";
const char* const kEth = "0x52908400098527886E0F7030069857D2E4169EE7";

}  // namespace

// Back from step 1 on; "Skip for now" on the permissions step until both folders are allowed,
// whatever the notifications; "Finish" only on the last step, where it hands back.
TEST_F(Tour, FooterOnEveryStep) {
    build();
    EXPECT_EQ(view->size(), QSize(OnboardingView::kWidth, OnboardingView::kHeight));
    struct Case {
        int step;
        bool back;
        const char* primary;
        const char* name;
    };
    for (const auto& c : {Case{0, false, "Continue", "Welcome"}, Case{1, true, "Continue", "Guards"},
                          Case{2, true, "Skip for now", "Permissions"}, Case{3, true, "Finish", "Addresses"}}) {
        ASSERT_EQ(view->step(), c.step);
        EXPECT_EQ(backShown(), c.back) << c.step;
        EXPECT_EQ(primary()->text().toStdString(), c.primary);
        EXPECT_EQ(child<DesignSystem::Text>("stepName")->plainText().toStdString(), c.name);
        screenshot(std::to_string(c.step) + "-" + QString::fromLatin1(c.name).toLower().toStdString());
        // Only steps 0 to 2 are advanced here, so the loop ends on the last step without pressing
        // Finish.
        if (c.step < 3) primary()->click();
    }
    // Nothing has finished yet, even though Finish was shown on the last step.
    EXPECT_TRUE(events.empty());
    child<QPushButton>("back")->click();
    EXPECT_EQ(view->step(), 2);
    QTest::keyClick(view.get(), Qt::Key_Return);  // Return is the primary button's
    EXPECT_EQ(view->step(), 3);
    primary()->click();
    EXPECT_EQ(events, (std::vector<std::string>{"finish"}));
}

TEST_F(Tour, PermissionLinesAndTheSkipWording) {
    notifications = true;  // a notification service answers already
    build();
    EXPECT_TRUE(allowed(2));
    EXPECT_FALSE(allowed(0));
    EXPECT_FALSE(allowed(1));
    // Two steps forward is the permissions step.
    view->next();
    view->next();

    listable = {support / "Downloads"};
    line(0)->findChild<QPushButton*>("allow")->click();
    ASSERT_TRUE(waitFor([&] { return allowed(0); }));
    EXPECT_FALSE(allowed(1));
    // One folder allowed is not enough to change the wording.
    EXPECT_EQ(primary()->text(), QStringLiteral("Skip for now"));

    // Notifications are switched off before the second folder is allowed. Continue must still
    // appear once both folders are allowed, whatever the notifications say.
    notifications = false;
    listable.insert(support / "Desktop");
    line(1)->findChild<QPushButton*>("allow")->click();
    ASSERT_TRUE(waitFor([&] { return allowed(1); }));
    EXPECT_EQ(primary()->text(), QStringLiteral("Continue"));
    screenshot("2-permissions-allowed");
}

TEST_F(Tour, AddressStepCountsSavesAndShowsTheLastError) {
    build();
    for (int i = 0; i < 3; ++i) view->next();
    auto* add = child<QPushButton>("add");
    auto* address = child<QLineEdit>("address");
    typeAddress(" \t ");
    // An address of only whitespace leaves the add button disabled.
    EXPECT_FALSE(add->isEnabled());
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);  // Return adds even so, and stays on this step
    EXPECT_EQ(view->step(), 3);
    EXPECT_EQ(status(), QStringLiteral("That does not look like a wallet address."));
    // A rejected address stays in the field so it can be corrected.
    EXPECT_EQ(address->text(), QStringLiteral(" \t "));

    child<QLineEdit>("label")->setText("Ledger BTC");
    typeAddress(kBtc);
    EXPECT_TRUE(add->isEnabled());
    add->click();
    EXPECT_EQ(status(), QStringLiteral("1 address saved. Add more now or later from the menu."));
    // After a successful add, both the address field and the label field are cleared.
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("label")->text().isEmpty());

    typeAddress(kBtc);
    add->click();
    EXPECT_EQ(status(), QStringLiteral("This address is already saved."));
    // A duplicate is not cleared from the field, unlike a successful add.
    EXPECT_EQ(address->text(), QString::fromLatin1(kBtc));
    screenshot("3-addresses-error");
    typeAddress(kEth);
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("2 addresses saved. Add more now or later from the menu."));
    // The book holds exactly two entries, because the duplicate and the blank address were not
    // stored.
    EXPECT_EQ(book->entries().size(), 2u);
    screenshot("3-addresses-saved");
}

// On the first tour opening at login is proposed: kept, "Finish" registers it; switched off, it
// stays off.
TEST_F(Tour, OpenAtLoginIsOnByDefaultOnTheFirstTour) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // Each pass starts with the login item off and a new view. Both passes are therefore a
        // first tour, and the switch's checked state is the view's own proposal.
        loginItem.on = false;
        view.reset();
        build();
        for (int i = 0; i < 3; ++i) view->next();
        auto* open = child<DesignSystem::Switch>("openAtLogin");
        EXPECT_TRUE(open->isChecked());
        if (!keep) open->click();
        // Changing the switch registers nothing. Only Finish applies it.
        EXPECT_FALSE(loginItem.on);
        primary()->click();
        EXPECT_EQ(loginItem.on, keep);
    }
    // After the first tour the switch shows what the system says.
    settings->setOnboardingDone(true);
    loginItem.on = false;
    view.reset();
    build();
    EXPECT_FALSE(child<DesignSystem::Switch>("openAtLogin")->isChecked());
}
