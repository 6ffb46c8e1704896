#include "app/Model/Settings.hpp"

#include <QStandardPaths>

#include "app/Platform/Platform.hpp"

namespace korvane {

namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::size_t indexOf(Settings::Key key) { return static_cast<std::size_t>(key); }

}  // namespace

const std::array<Settings::Entry, 11>& Settings::table() {
    static const std::array<Entry, 11> entries = {{
        {Key::downloadGuardOn, "downloadGuardOn", true},
        {Key::clipboardGuardOn, "clipboardGuardOn", true},
        {Key::linkCheckOn, "linkCheckOn", true},
        {Key::persistenceOn, "persistenceOn", true},
        {Key::autoClearSecrets, "autoClearSecrets", true},
        {Key::addressGuardOn, "addressGuardOn", true},
        {Key::copyHijackCheckOn, "copyHijackCheckOn", false},
        {Key::unknownAddressNoticeOn, "unknownAddressNoticeOn", true},
        {Key::integrityOn, "integrityOn", true},
        {Key::promptWatchOn, "promptWatchOn", true},
        {Key::notificationsOn, "notificationsOn", true},
    }};
    return entries;
}

std::string_view Settings::name(Key key) { return table()[indexOf(key)].name; }
bool Settings::defaultValue(Key key) { return table()[indexOf(key)].defaultValue; }

bool Settings::isGuardKey(Key key) {
    for (const Key k : kGuardKeys)
        if (k == key) return true;
    return false;
}

std::unique_ptr<QSettings> Settings::userStorage() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + QStringLiteral("/Korvane/Korvane.conf"), QSettings::IniFormat);
}

Settings::Settings(std::unique_ptr<QSettings> storage, Platform::SystemLog* log, QObject* parent)
    : QObject(parent), storage_(std::move(storage)), log_(log ? log : &Platform::systemLog()) {
    for (const auto& entry : table()) {
        const QVariant stored = storage_->value(qt(entry.name));
        // A value that is not a boolean ("maybe") reads as the default, as if absent.
        const bool readable = stored.isValid() && (stored.typeId() == QMetaType::Bool ||
                                                   stored.toString() == QLatin1String("true") ||
                                                   stored.toString() == QLatin1String("false"));
        values_[indexOf(entry.key)] = readable ? stored.toBool() : entry.defaultValue;
    }
}

Settings::~Settings() = default;

bool Settings::value(Key key) const { return values_[indexOf(key)]; }

void Settings::set(Key key, bool value) {
    if (values_[indexOf(key)] == value) return;
    values_[indexOf(key)] = value;
    storage_->setValue(qt(name(key)), value);
    flush();
    Q_EMIT changed(key, value);
}

bool Settings::onboardingDone() const {
    return storage_->value(QLatin1String(kOnboardingDone), false).toBool();
}

void Settings::setOnboardingDone(bool done) {
    if (onboardingDone() == done && storage_->contains(QLatin1String(kOnboardingDone))) return;
    storage_->setValue(QLatin1String(kOnboardingDone), done);
    flush();
}

void Settings::flush() {
    storage_->sync();
    if (storage_->status() == QSettings::NoError || writeFailureLogged_) return;
    writeFailureLogged_ = true;
    log_->write("settings could not be written to " + storage_->fileName().toStdString());
}

}  // namespace korvane
