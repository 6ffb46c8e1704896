// Notifications and "reveal" over a real session bus: this suite runs inside dbus-run-session and
// registers stand-ins for the desktop's notification server and file manager.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <mutex>

#include "StoreFixture.hpp"
#include "app/UI/StoreOutlets.hpp"
#include "app/UI/Notifier.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

struct Received {
    std::string member;
    std::vector<std::string> texts;  // Notify: app name, summary, body; ShowItems: the URIs
};

// Answers org.freedesktop.Notifications and org.freedesktop.FileManager1 calls and records them.
class DesktopStandIn final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Picks the reply by member name and argument count. Notify must carry the eight arguments of
    // the desktop notification spec, of which app name (0), summary (3) and body (4) are kept.
    // Anything unmatched, including a Notify with another count, gets an UnknownMethod error and
    // is not recorded. The return value is whether the reply went out.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        QDBusMessage reply;
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            record({"Notify", {args[0].toString().toStdString(), args[3].toString().toStdString(),
                               args[4].toString().toStdString()}});
            // The reply carries the next id as a uint, so the first Notify gets 1 and the second
            // gets 2.
            reply = message.createReply(QVariant::fromValue(++lastId_));
        } else if (message.member() == QLatin1String("GetServerInformation")) {
            // Replies with four strings in the spec's order for GetServerInformation: name,
            // vendor, version and spec version.
            reply = message.createReply(QVariantList{QStringLiteral("stand-in"), QStringLiteral("Korvane tests"),
                                                     QStringLiteral("1"), QStringLiteral("1.2")});
        } else if (message.member() == QLatin1String("ShowItems") && args.size() == 2) {
            // Only the URI list in the first argument is kept. The second argument of ShowItems is
            // ignored.
            Received r{"ShowItems", {}};
            for (const auto& uri : args[0].toStringList()) r.texts.push_back(uri.toStdString());
            record(std::move(r));
            reply = message.createReply();
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, message.member());
        }
        return connection.send(reply);
    }

    // Returns a copy taken under the lock, so the test thread can poll while calls are still being
    // recorded.
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void record(Received r) {
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(r));
    }

    // Mutable so that the const received() can lock it.
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    uint lastId_ = 0;
};

// The stand-in lives on its own bus connection and thread, so blocking calls from the main
// thread are answered.
class StandInThread {
public:
    StandInThread() {
        thread_.start();
        object_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &object_,
            [this] {
                // Uses a separate named connection rather than sessionBus(). Calls sent from the
                // main thread's connection are answered here without the main thread's event loop
                // running.
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in"));
                for (const auto& [service, path] : {std::pair{"org.freedesktop.Notifications", "/org/freedesktop/Notifications"},
                                                    std::pair{"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1"}}) {
                    // The `&&` short-circuits, so a failed path registration skips claiming that
                    // service name. Because ok_ comes last, the second service is still attempted
                    // after the first one fails. Either failure leaves ok_ false.
                    ok_ = bus.registerVirtualObject(QString::fromLatin1(path), &object_) &&
                          bus.registerService(QString::fromLatin1(service)) && ok_;
                }
            },
            Qt::BlockingQueuedConnection);
    }
    // The named connection is dropped on the thread that opened it, and the call blocks until that
    // is done. Only then is the thread quit and joined. object_ is destroyed before thread_
    // because of member order, and by then the thread has stopped.
    ~StandInThread() {
        QMetaObject::invokeMethod(
            &object_, [] { QDBusConnection::disconnectFromBus(QStringLiteral("stand-in")); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool ok() const { return ok_; }
    std::vector<Received> received() const { return object_.received(); }

private:
    QThread thread_;
    DesktopStandIn object_;
    bool ok_ = true;
};

// Checks for a session bus before the base SetUp, so outside one the test fails at once with a
// hint. It also switches the global Notifier::enabled back on, since a test may have left it off.
class Bus : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside dbus-run-session";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        StoreTest::SetUp();
        Notifier::enabled = true;
    }

    // Uses standardOutlets() with only showPanel replaced. Each panel therefore appears in events
    // as "panel <title>", while notifications take their normal route.
    KorvaneStore& makeNotifyingStore() {
        KorvaneStore::Outlets o = standardOutlets();
        o.showPanel = [this](const WarningModel& m) { events.push_back("panel " + m.title); };
        store = std::make_unique<KorvaneStore>(support, makeSettings(), o);
        return *store;
    }

    // Reduces the recorded Notify calls to "summary / body" in arrival order. ShowItems records
    // and the app name are dropped.
    static std::vector<std::string> notified(const StandInThread& server) {
        std::vector<std::string> out;
        for (const auto& r : server.received())
            if (r.member == "Notify") out.push_back(r.texts[1] + " / " + r.texts[2]);
        return out;
    }
};

// Every finding built here is a danger-level download finding, so only the title, the body and the
// presentation vary.
Finding named(const std::string& title, const std::string& body) {
    return Finding(FindingSource::download, Severity::danger, title, body);
}

}  // namespace

TEST_F(Bus, SetUpTellsWhetherANotificationServiceAnswers) {
    // No one owns the notification name yet, so setUp reports that no service answers.
    EXPECT_FALSE(Platform::notifications().setUp());
    StandInThread server;
    ASSERT_TRUE(server.ok());
    EXPECT_TRUE(Platform::notifications().setUp());
    Notifier::setUp();  // answer not examined; must not block or fail
}

TEST_F(Bus, NotifyAndPanelReportsArriveWithTitleAndBodySilentOnesDoNot) {
    StandInThread server;
    ASSERT_TRUE(server.ok());
    auto& s = makeNotifyingStore();

    s.report(named("Unsigned installer", "WalletSetup.pkg is not signed."), Presentation::notify);
    s.report(named("Quiet", "logged only"), Presentation::silent);
    // A panel report is expected to notify as well as open its panel. The silent report should do
    // neither.
    s.report(named("Do not paste this into Terminal", "It runs a downloaded script."), Presentation::panel);

    const std::vector<std::string> expected = {"Unsigned installer / WalletSetup.pkg is not signed.",
                                               "Do not paste this into Terminal / It runs a downloaded script."};
    EXPECT_TRUE(waitFor([&] { return notified(server).size() >= 2; }));
    // The extra 200 ms lets a wrongly sent third notification arrive before the exact comparison
    // below.
    spin(200);
    EXPECT_EQ(notified(server), expected);
    // front() is the first recorded Notify. Its first text is the app name.
    EXPECT_EQ(server.received().front().texts[0], "Korvane");
    EXPECT_EQ(events, std::vector<std::string>{"panel Do not paste this into Terminal"});
}

TEST_F(Bus, NothingArrivesWhileNotificationsAreOff) {
    StandInThread server;
    ASSERT_TRUE(server.ok());
    auto& s = makeNotifyingStore();

    // The switch is flipped after the store exists. This shows that it is read when each report is
    // made.
    Notifier::enabled = false;
    s.report(named("Hidden", "off"), Presentation::notify);
    s.report(named("Hidden panel", "off"), Presentation::panel);
    EXPECT_EQ(events, std::vector<std::string>{"panel Hidden panel"});  // panels still appear

    // Calls from one connection arrive in order: had the first ones been sent, they would be here.
    Notifier::enabled = true;
    s.report(named("Shown", "on"), Presentation::notify);
    EXPECT_TRUE(waitFor([&] { return !notified(server).empty(); }));
    spin(200);
    // Exactly one entry, so neither of the reports made while notifications were off reached the
    // bus.
    EXPECT_EQ(notified(server), std::vector<std::string>{"Shown / on"});
}

TEST_F(Bus, RevealAsksTheFileManagerForTheItem) {
    StandInThread server;
    ASSERT_TRUE(server.ok());
    const auto file = testHome() / "Downloads" / "Wallet Setup.dmg";
    // This goes straight to the platform workspace, with no store involved.
    Platform::workspace().reveal(file);
    EXPECT_TRUE(waitFor([&] { return !server.received().empty(); }));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].member, "ShowItems");
    // The expected URI comes from QUrl::fromLocalFile. The space in the file name must therefore
    // be written the same way by the sender and by this check.
    EXPECT_EQ(server.received()[0].texts,
              std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString()});
}
