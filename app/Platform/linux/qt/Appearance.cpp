// The desktop's light or dark preference from the freedesktop settings portal
// (org.freedesktop.portal.Settings on org.freedesktop.portal.Desktop): "color-scheme" in the
// "org.freedesktop.appearance" namespace, 0 no preference, 1 dark, 2 light. ReadOne answers the
// value itself; portals older than its introduction only offer Read, which wraps the value in a
// second variant. The calls are asynchronous so that start-up never waits on a slow or absent
// portal, and the SettingChanged signal keeps the answer current.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kTimeoutMs = 3000;

// The number inside however many variants wrap it; anything other than 0, 1 or 2 counts as no
// preference.
Appearance::ColorScheme schemeFrom(QVariant value) {
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        // A variant the reply did not demarshal on its own.
        QDBusVariant inner;
        qvariant_cast<QDBusArgument>(value) >> inner;
        value = inner.variant();
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || value.metaType() == QMetaType::fromType<QString>()) return Appearance::ColorScheme::noPreference;
    switch (number) {
    case 1: return Appearance::ColorScheme::dark;
    case 2: return Appearance::ColorScheme::light;
    default: return Appearance::ColorScheme::noPreference;
    }
}

class PortalAppearance final : public QObject, protected QDBusContext, public Appearance {
    Q_OBJECT

public:
    void watch(std::function<void(ColorScheme)> changed) override {
        changed_ = std::move(changed);
        if (!changed_) return;
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            report(ColorScheme::noPreference);
            return;
        }
        if (!subscribed_) {
            // Matched by path and interface; the sender is checked against the portal's owner
            // when a change arrives (a match on the portal's name misses changes sent before the
            // name's owner was looked up).
            subscribed_ = bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                                      SLOT(settingChanged(QString,QString,QDBusVariant)));
        }
        read(QStringLiteral("ReadOne"));
    }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group != kNamespace || key != kKey) return;
        // Only the portal itself speaks for the desktop.
        if (calledFromDBus()) {
            const auto owner = connection().interface()->serviceOwner(kService);
            if (!owner.isValid() || owner.value() != message().service()) return;
        }
        report(schemeFrom(value.variant()));
    }

private:
    void read(const QString& method) {
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call << kNamespace << kKey;
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                report(schemeFrom(reply.arguments().constFirst()));
                return;
            }
            // A portal without ReadOne still has Read; no portal at all means no preference.
            if (method == QLatin1String("ReadOne") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                read(QStringLiteral("Read"));
                return;
            }
            report(ColorScheme::noPreference);
        });
    }

    void report(ColorScheme scheme) {
        if (changed_) changed_(scheme);
    }

    std::function<void(ColorScheme)> changed_;
    bool subscribed_ = false;
};

}  // namespace

std::unique_ptr<Appearance> makeAppearance() { return std::make_unique<PortalAppearance>(); }

}  // namespace korvane::Platform

#include "Appearance.moc"
