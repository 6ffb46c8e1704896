// Notifications through the freedesktop notification service on the session bus. There is no
// permission to ask for; setUp only checks that a service answers.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class FreedesktopNotifications final : public Notifications {
public:
    bool setUp() override {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                   QStringLiteral("GetServerInformation"));
        const auto reply = bus.call(call, QDBus::Block, 3000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    void post(const std::string& title, const std::string& body) override {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        QVariantMap hints;
        // The installed desktop entry's name, so the server shows the application's name and icon.
        const QString entry = QGuiApplication::desktopFileName();
        hints.insert(QStringLiteral("desktop-entry"), entry.isEmpty() ? QStringLiteral("korvane") : entry);
        // replaces_id 0 asks for a new notification; the server plays its default sound.
        // File names, hook folders and versions in these texts come from outside: servers read a
        // subset of HTML in them, so markup characters are escaped and a "<a href=…>" stays text.
        call << QStringLiteral("Korvane") << 0u << QString() << QString::fromStdString(title).toHtmlEscaped()
             << QString::fromStdString(body).toHtmlEscaped() << QStringList() << hints << -1;
        bus.asyncCall(call);
    }
};

}  // namespace

Notifications& notifications() {
    static FreedesktopNotifications instance;
    return instance;
}

}  // namespace korvane::Platform
