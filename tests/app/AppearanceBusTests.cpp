// The desktop's light or dark preference over a real session bus: this suite runs inside
// dbus-run-session and registers a stand-in for the desktop's settings portal. The theme
// controller turns what the portal says into the palette and colours of the open windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <cstdlib>

#include "StoreFixture.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/MenuView.hpp"
#include "app/UI/ThemeController.hpp"

using namespace korvane;
using namespace korvane::test;
using Scheme = Platform::Appearance::ColorScheme;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Answers Read and (unless it plays an older portal) ReadOne for org.freedesktop.appearance
// color-scheme with the value it holds.
class PortalStandIn final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        const bool asked = args.size() == 2 && args[0].toString() == QLatin1String("org.freedesktop.appearance") &&
                           args[1].toString() == QLatin1String("color-scheme");
        const QVariant value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load())));
        QDBusMessage reply;
        if (message.member() == QLatin1String("ReadOne") && hasReadOne && asked)
            reply = message.createReply(value);
        else if (message.member() == QLatin1String("Read") && asked)
            reply = message.createReply(QVariant::fromValue(QDBusVariant(value)));  // the value in a second variant
        else if (message.member() == QLatin1String("Read") || (message.member() == QLatin1String("ReadOne") && hasReadOne))
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), "no such setting");
        else
            reply = message.createErrorReply(QDBusError::UnknownMethod, message.member());
        return connection.send(reply);
    }

    std::atomic<uint> scheme{0};
    std::atomic<bool> hasReadOne{true};
};

// The stand-in lives on its own bus connection and thread, like the desktop's portal process.
class Portal {
public:
    explicit Portal(uint scheme, bool hasReadOne = true) {
        object_.scheme = scheme;
        object_.hasReadOne = hasReadOne;
        thread_.start();
        object_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &object_,
            [this] {
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
                ok_ = bus.registerVirtualObject(kPath, &object_) &&
                      bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~Portal() {
        QMetaObject::invokeMethod(
            &object_,
            [] {
                QDBusConnection(QStringLiteral("portal")).unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
                QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool ok() const { return ok_; }

    // The user picks another preference in the desktop's settings.
    void change(uint scheme, const QString& group = QStringLiteral("org.freedesktop.appearance"),
                const QString& key = QStringLiteral("color-scheme")) {
        object_.scheme = scheme;
        auto signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }

private:
    QThread thread_;
    PortalStandIn object_;
    bool ok_ = false;
};

class Appearance : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside dbus-run-session";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        StoreTest::SetUp();
        platformPalette = QApplication::palette();
    }
    void TearDown() override {
        DesignSystem::setDarkTheme(std::nullopt);
        QApplication::setPalette(platformPalette);
    }

    // What a fresh watcher reports, in order, until `count` answers arrived or the time is up.
    static std::vector<Scheme> answers(Platform::Appearance& watcher, std::size_t count,
                                       const std::function<void()>& then = {}) {
        std::vector<Scheme> seen;
        watcher.watch([&](Scheme s) { seen.push_back(s); });
        waitFor([&] { return !seen.empty(); });
        if (then) then();
        waitFor([&] { return seen.size() >= count; });
        watcher.watch({});
        return seen;
    }

    QPalette platformPalette;
};

bool darkWindow(const QWidget* w) { return w->palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

TEST_F(Appearance, ReadsThePreferenceAndFollowsItsChanges) {
    {
        // No portal on the bus: no preference, at once.
        auto watcher = Platform::makeAppearance();
        EXPECT_EQ(answers(*watcher, 1), std::vector<Scheme>{Scheme::noPreference});
    }
    struct Case {
        const char* name;
        uint value;
        bool hasReadOne;
        Scheme expected;
    };
    const Case cases[] = {
        {"dark", 1, true, Scheme::dark},
        {"light", 2, true, Scheme::light},
        {"no preference", 0, true, Scheme::noPreference},
        {"older portal with Read only", 1, false, Scheme::dark},
        {"unknown value", 7, true, Scheme::noPreference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Portal portal(c.value, c.hasReadOne);
        ASSERT_TRUE(portal.ok());
        auto watcher = Platform::makeAppearance();
        EXPECT_EQ(answers(*watcher, 1), std::vector<Scheme>{c.expected});
    }

    // Changes arrive as signals; other settings are ignored.
    Portal portal(0);
    ASSERT_TRUE(portal.ok());
    auto watcher = Platform::makeAppearance();
    const auto seen = answers(*watcher, 3, [&] {
        portal.change(1, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"));
        portal.change(1);
        portal.change(2);
    });
    EXPECT_EQ(seen, (std::vector<Scheme>{Scheme::noPreference, Scheme::dark, Scheme::light}));
}

// An open menu turns dark when the portal answers dark and back when the preference goes: the
// window background, the text and the theme's semantic colours, style sheets included.
TEST_F(Appearance, OpenWindowsFollowThePortal) {
    Portal portal(1);
    ASSERT_TRUE(portal.ok());
    makeStore();
    MenuView menu(*store, {});
    menu.show();
    store->report(finding(Severity::danger, "Do not paste this into Terminal"), Presentation::silent);
    ASSERT_FALSE(darkWindow(&menu));

    auto watcher = Platform::makeAppearance();
    ThemeController theme(*watcher);
    theme.start();
    ASSERT_TRUE(waitFor([&] { return theme.scheme() == Scheme::dark; }));
    EXPECT_TRUE(waitFor([&] { return darkWindow(&menu); }));
    auto* status = menu.findChild<DesignSystem::Text*>(QStringLiteral("statusLine"));
    EXPECT_TRUE(waitFor([&] { return status->palette().color(QPalette::WindowText).lightness() > 128; }));
    auto* pill = menu.findChild<DesignSystem::Pill*>(QStringLiteral("overall"));
    EXPECT_EQ(DesignSystem::color(pill->tone(), pill), DesignSystem::color(DesignSystem::Tone::red, true));
    // The banner's button holds its colour in a style sheet: it was re-tinted.
    auto* review = menu.findChild<QPushButton*>(QStringLiteral("review"));
    EXPECT_TRUE(review->styleSheet().contains(DesignSystem::color(DesignSystem::Tone::red, true).name()));

    theme.apply(Scheme::noPreference);
    EXPECT_TRUE(waitFor([&] { return !darkWindow(&menu); }));
    EXPECT_EQ(QApplication::palette(), platformPalette);
    EXPECT_TRUE(waitFor(
        [&] { return review->styleSheet().contains(DesignSystem::color(DesignSystem::Tone::red, false).name()); }));

    // "Light" on a light desktop keeps the platform's palette.
    theme.apply(Scheme::light);
    EXPECT_EQ(QApplication::palette(), platformPalette);
    EXPECT_EQ(DesignSystem::darkThemePreference(), std::optional<bool>(false));
}

// A dark platform palette with the portal asking for light: the application turns light.
TEST_F(Appearance, LightPreferenceOverADarkPalette) {
    QApplication::setPalette(darkThemePalette());
    struct NoService final : Platform::Appearance {
        void watch(std::function<void(ColorScheme)> changed) override { changed(ColorScheme::light); }
    } light;
    ThemeController theme(light);
    QWidget window;
    window.show();
    ASSERT_TRUE(darkWindow(&window));
    theme.start();
    EXPECT_TRUE(waitFor([&] { return !darkWindow(&window); }));
    theme.apply(Scheme::noPreference);
    EXPECT_TRUE(waitFor([&] { return darkWindow(&window); }));
}
