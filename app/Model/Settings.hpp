// The user's settings: booleans in QSettings ($XDG_CONFIG_HOME/Korvane/Korvane.conf) read
// through one table of keys with registered defaults. Nothing is written until a value changes,
// and a setter that changes nothing writes and emits nothing. Main thread.
#pragma once

#include <QObject>
#include <QSettings>
#include <array>
#include <memory>
#include <string_view>

namespace korvane {

namespace Platform {
class SystemLog;
}

class Settings : public QObject {
    Q_OBJECT

public:
    // The store's eleven switches, in the order of the settings table.
    enum class Key {
        downloadGuardOn,
        clipboardGuardOn,
        linkCheckOn,
        persistenceOn,
        autoClearSecrets,
        addressGuardOn,
        copyHijackCheckOn,
        unknownAddressNoticeOn,
        integrityOn,
        promptWatchOn,
        notificationsOn,
    };
    Q_ENUM(Key)

    struct Entry {
        Key key;
        std::string_view name;  // the key in the settings file
        bool defaultValue;
    };
    static const std::array<Entry, 11>& table();
    static std::string_view name(Key key);
    static bool defaultValue(Key key);

    // The five switches that start and stop a guard (counted by activeGuardCount).
    static constexpr std::array<Key, 5> kGuardKeys = {Key::downloadGuardOn, Key::clipboardGuardOn, Key::persistenceOn,
                                                      Key::integrityOn, Key::promptWatchOn};
    static bool isGuardKey(Key key);

    // Keys kept in the same file and owned elsewhere.
    static constexpr const char* kOnboardingDone = "onboardingDone";

    // The user's settings file.
    static std::unique_ptr<QSettings> userStorage();

    // Reads every switch at once (absent keys read as their default).
    // `log` receives the line about a file that cannot be written; null = the system log.
    explicit Settings(std::unique_ptr<QSettings> storage = userStorage(), Platform::SystemLog* log = nullptr,
                      QObject* parent = nullptr);
    ~Settings() override;

    bool value(Key key) const;
    // Writes the value and emits changed(); nothing when the value is already the current one.
    // A value the file cannot take is logged once ("Korvane: settings could not be written …")
    // and still holds for this run.
    void set(Key key, bool value);

    bool onboardingDone() const;
    void setOnboardingDone(bool done);

    // The underlying store, for the other keys owned by other parts (feedAutoUpdate, feedLastChecked).
    QSettings& storage() { return *storage_; }

Q_SIGNALS:
    void changed(korvane::Settings::Key key, bool value);

private:
    void flush();

    std::unique_ptr<QSettings> storage_;
    Platform::SystemLog* log_;
    std::array<bool, 11> values_{};
    bool writeFailureLogged_ = false;
};

}  // namespace korvane
