// The application's central object: the alert log and the routing of findings to the user, the
// settings and the lifecycle of the guards. Everything here lives on the main thread; only
// writing the log runs in the background. The store owns no guard: the composition root builds
// each once and hands the store the interfaces it needs (setGuards, the remedies).
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardHooks.hpp"
#include "app/Model/Settings.hpp"
#include "app/Model/WarningModel.hpp"

namespace korvane {

namespace Platform {
class Workspace;
class Pasteboard;
class LoginItem;
class SystemLog;
}  // namespace Platform

class StateWriter;

class KorvaneStore : public QObject {
    Q_OBJECT

public:
    // Where findings go besides the log, and the services the store acts through. The
    // composition root fills them with the warning panel controller, the notifier and the
    // platform's services; tests record. A null service is skipped.
    struct Outlets {
        std::function<void(const WarningModel&)> showPanel;
        std::function<void(const std::string& title, const std::string& body)> notify;
        // Switches notifications on or off (the notification setting).
        std::function<void(bool)> setNotificationsEnabled;
        Platform::Workspace* workspace = nullptr;
        Platform::Pasteboard* pasteboard = nullptr;
        Platform::LoginItem* loginItem = nullptr;
        Platform::SystemLog* log = nullptr;
    };

    // The guards the store starts and stops, and the clipboard guard's options. Null = absent.
    struct Guards {
        GuardSwitch* download = nullptr;
        GuardSwitch* clipboard = nullptr;
        GuardSwitch* persistence = nullptr;
        GuardSwitch* integrity = nullptr;
        GuardSwitch* prompt = nullptr;
        ClipboardSwitches* clipboardSwitches = nullptr;
        // Starts the threat feed updater.
        std::function<void()> startFeed;
    };

    // Loads "findings.json" from `supportFolder`; a missing or undecodable file gives an empty log
    // and stays untouched until the next write. Reads the login item's state and switches
    // notifications as `settings` say. Settings changed later take effect at once (see start()).
    KorvaneStore(std::filesystem::path supportFolder, Settings& settings, Outlets outlets, QObject* parent = nullptr);
    // Waits for the log writes already requested.
    ~KorvaneStore() override;

    // The store the composition root made, for the places that reach it by name. Set by
    // setShared (the root) and cleared when that store is destroyed.
    static KorvaneStore& shared();
    static bool hasShared();
    static void setShared(KorvaneStore* store);

    // --- Settings and the guards' lifecycle

    Settings& settings() { return settings_; }
    bool setting(Settings::Key key) const { return settings_.value(key); }
    // Writes the value, then runs its effect (guard switches, clipboard options, notifications).
    void setSetting(Settings::Key key, bool value) { settings_.set(key, value); }

    void setGuards(Guards guards) { guards_ = std::move(guards); }
    // Copies the clipboard options into the clipboard guard, starts the feed updater and applies
    // the guard switches. Runs once; a second call does nothing.
    void start();
    bool isStarted() const { return started_; }
    // How many of the five guard switches are on.
    int activeGuardCount() const;
    // How many of the five guards run now: none before start(), else those whose switch started
    // them (a guard the store was not given counts by its switch).
    int runningGuardCount() const;
    // Whether the welcome tour was finished; until then the guards stay stopped.
    bool setupFinished() const { return settings_.onboardingDone(); }

    bool launchAtLogin() const { return launchAtLogin_; }
    // Registers or removes the login item; a failure writes "Korvane: launch at login failed: …"
    // to the system log. Either way launchAtLogin() then shows what the system reports.
    void setLaunchAtLogin(bool enabled);

    // --- The alert log

    // Newest first, at most 200.
    const std::vector<Finding>& findings() const { return findings_; }
    // Logs the finding and delivers it as `presentation` says.
    void report(Finding finding, Presentation presentation);
    // Marks the first finding with this id; no finding, no write.
    void acknowledge(const std::string& id);
    void acknowledgeAll();
    // Empties the log (the menu window's "Clear") and writes it.
    void clear();

    // Unacknowledged caution and danger findings.
    int unacknowledgedCount() const;
    bool unacknowledgedDanger() const;

    // The warning panel's content and buttons for a finding. Buttons reach this store weakly and
    // name the finding only by id: pressed after either is gone, they acknowledge nothing.
    WarningModel panelModel(const Finding& finding);

    // The guards that panel buttons act on; the store does not own them. Null = not present.
    void setPersistenceRemedy(PersistenceRemedy* remedy) { persistenceRemedy_ = remedy; }
    void setIntegrityRemedy(IntegrityRemedy* remedy) { integrityRemedy_ = remedy; }
    void setClipboardPreview(const ClipboardPreview* preview) { clipboardPreview_ = preview; }
    void setClipboardRemedy(ClipboardRemedy* remedy) { clipboardRemedy_ = remedy; }

    std::filesystem::path findingsFile() const { return findingsFile_; }
    // Blocks until the log writes requested so far are on disk.
    void waitForWrites();

Q_SIGNALS:
    // The list or an entry changed; views re-read findings() and the counts.
    void findingsChanged();
    // A setting, the started state or launchAtLogin changed; views re-read them.
    void settingsChanged();

private:
    void settingChanged(Settings::Key key, bool value);
    void applyGuards();
    void applyClipboardSwitch(Settings::Key key, bool value);
    void persist();
    void changed();
    void appendPathActions(std::vector<WarningAction>& actions, const Finding& finding);

    std::filesystem::path findingsFile_;
    Settings& settings_;
    Outlets outlets_;
    Guards guards_;
    bool started_ = false;
    bool launchAtLogin_ = false;
    std::vector<Finding> findings_;
    PersistenceRemedy* persistenceRemedy_ = nullptr;
    IntegrityRemedy* integrityRemedy_ = nullptr;
    const ClipboardPreview* clipboardPreview_ = nullptr;
    ClipboardRemedy* clipboardRemedy_ = nullptr;
    std::unique_ptr<StateWriter> writer_;
};

}  // namespace korvane
