// The composition root: builds every part of the running application once, wires them together
// and owns them, in the order platform services, settings, store, guards and services, user
// interface. It is the only reader of the environment. Destroyed before the QApplication.
#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UI/OnboardingView.hpp"
#include "app/UI/SettingsView.hpp"

namespace korvane {

class AddressBook;
class AppIntegrityMonitor;
class ClipboardGuard;
class DownloadGuard;
class GuardSwitch;
class ClipboardSwitches;
class KorvaneStore;
class PersistenceMonitor;
class PromptWatcher;
class Settings;
class ThreatFeedUpdater;
class WalletScanner;
class IncidentResponder;
class SingleInstance;
class TrayController;
class ThemeController;
class WindowManager;
namespace Platform {
class Appearance;
}

class Application : public QObject {
    Q_OBJECT

public:
    // What the environment may change, read once at start.
    struct Config {
        // KORVANE_ROOT: the root under which absolute system locations (/Library/LaunchAgents,
        // /Applications …) are resolved.
        std::filesystem::path root = "/";
        // KORVANE_TOOLS: a folder whose codesign, spctl, pkgutil, hdiutil and launchctl replace
        // the system's.
        std::optional<std::filesystem::path> tools;
        // KORVANE_FEED_URL, KORVANE_FEED_PUBLIC_KEY: where the threat list comes from and the key
        // it is signed with.
        std::optional<std::string> feedURL;
        std::optional<std::string> feedPublicKey;
        // SSL_CERT_FILE: extra certificates the feed download trusts.
        std::optional<std::string> sslCertFile;
        // How long the tray is waited for before the menu opens as an ordinary window.
        int trayWaitMs = 15000;

        static Config fromEnvironment();
    };

    Application(Config config, SingleInstance* instance);
    ~Application() override;

    KorvaneStore& store() { return *store_; }
    ClipboardGuard& clipboardGuard() { return *clipboardGuard_; }
    DownloadGuard& downloadGuard() { return *downloadGuard_; }
    PersistenceMonitor& persistenceMonitor() { return *persistenceMonitor_; }
    AppIntegrityMonitor& integrityMonitor() { return *integrityMonitor_; }
    Settings& settings() { return *settings_; }
    WindowManager& windows() { return *windows_; }
    TrayController& tray() { return *tray_; }
    ThemeController& theme() { return *theme_; }

    // The first-run window's button: remembers that onboarding is done, closes the window, asks
    // for notifications and starts the guards.
    void finishOnboarding();

private:
    void launch();
    SettingsView::Services settingsServices();
    OnboardingView::Services onboardingServices();

    Config config_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<KorvaneStore> store_;
    std::unique_ptr<AddressBook> addressBook_;
    std::unique_ptr<ClipboardGuard> clipboardGuard_;
    std::unique_ptr<DownloadGuard> downloadGuard_;
    std::unique_ptr<PersistenceMonitor> persistenceMonitor_;
    std::unique_ptr<AppIntegrityMonitor> integrityMonitor_;
    std::unique_ptr<PromptWatcher> promptWatcher_;
    std::unique_ptr<ThreatFeedUpdater> feedUpdater_;
    std::unique_ptr<WalletScanner> walletScanner_;
    std::unique_ptr<IncidentResponder> incidentResponder_;
    std::vector<std::unique_ptr<GuardSwitch>> switches_;
    std::unique_ptr<ClipboardSwitches> clipboardSwitches_;
    std::unique_ptr<Platform::Appearance> appearance_;
    std::unique_ptr<ThemeController> theme_;
    std::unique_ptr<WindowManager> windows_;
    std::unique_ptr<TrayController> tray_;
};

}  // namespace korvane
