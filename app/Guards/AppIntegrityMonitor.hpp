// Keeps a fingerprint of every installed copy of a fixed list of wallet, trading and messaging
// applications (a digest of the main executable, its signer and its version) and tells a
// legitimate update (new code, still validly signed by the same developer) from tampering (new
// code without a valid signature of that developer). Checks run at start, a few seconds after an
// applications folder changes, and every two minutes.
#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardHooks.hpp"
#include "app/Guards/GuardQueue.hpp"
#include "app/System/Inspector.hpp"

class QFileSystemWatcher;
class QTimer;

namespace korvane {

class AppIntegrityMonitor : public QObject, public IntegrityRemedy {
    Q_OBJECT
public:
    struct Fingerprint {
        std::string executableHash;  // SHA-256 of the main executable, lower-case hex
        std::optional<std::string> teamID;
        std::optional<std::string> authority;  // the first certificate name of the signature
        std::optional<std::string> version;    // CFBundleShortVersionString, or the package's version
        Date recordedAt;
        // Code kept outside the executable (Electron's app.asar): rewritten by malware that leaves
        // the executable alone. Absent when there is none, and in files written before it was kept.
        std::optional<std::string> payloadHash;
        // Installs found by their desktop entry, AppImage or folder rather than as a bundle: the
        // name they were found under, the package that installed them and a Flatpak's commit.
        std::optional<std::string> name;
        std::optional<std::string> package;
        std::optional<std::string> commit;

        bool operator==(const Fingerprint&) const = default;
        nlohmann::json toJson() const;
        // Strict: executableHash and recordedAt required, a wrong type is a DecodeError.
        static Fingerprint fromJson(const nlohmann::json& j);
    };

    struct BaselineEntry {
        std::string name;       // the bundle's file name without ".app"
        std::string path;
        std::string developer;  // the signer's name, else its team, else "unsigned"
        std::string version;    // "?" when unknown
        Date recordedAt;
        bool operator==(const BaselineEntry&) const = default;
    };

    struct Status {
        std::string name;
        std::string path;
        bool tampered = false;
        bool operator==(const Status&) const = default;
    };

    // The applications watched, each looked for as a bundle named after it plus ".app".
    static constexpr std::array<std::string_view, 23> watchedApps{
        "Ledger Live", "Ledger Wallet", "Trezor Suite",     "Exodus",         "Electrum",  "Atomic Wallet",
        "Sparrow",     "Wasabi Wallet", "Bitcoin Core",     "Guarda",         "Coinomi",   "Feather Wallet",
        "Frame",       "Rabby Wallet",  "Phantom",          "TradingView",    "MetaTrader 5", "MetaTrader 4",
        "Telegram Desktop", "Telegram", "Discord",          "zoom.us",        "Microsoft Teams",
    };
    static constexpr std::string_view stateFileName = "app-integrity.json";

    struct Settings {
        Inspector::Tools tools;
        // The periodic check, and the delay of the check an applications-folder change schedules.
        std::chrono::milliseconds checkInterval{120'000};
        std::chrono::milliseconds eventDelay{5'000};
        std::function<Date()> clock = currentDate;
        // The applications folders, in order; by default "/Applications" below the platform's root,
        // then the home folder's "Applications".
        std::vector<std::filesystem::path> folders;
        // By default "app-integrity.json" in the support folder.
        std::filesystem::path stateFile;
        // Where installs that are not bundles are looked for; by default the platform's root and
        // home folder.
        Platform::InstalledApps::Places places;
    };

    AppIntegrityMonitor();
    explicit AppIntegrityMonitor(Settings settings);
    ~AppIntegrityMonitor() override;

    // Both return at once; idempotent.
    void start();
    void stop();
    // Runs one check now, as the timer does, and returns when it is done.
    void checkNow();

    // Makes the bundle's current copy the accepted one ("I updated it myself"); returns at once.
    void acceptCurrent(const std::string& path) override;
    // Forgets every fingerprint and records the installed applications afresh; returns at once.
    void resetBaseline();
    // Both wait for a running check to end. Sorted by name.
    std::vector<BaselineEntry> baselineList() const;
    // Whether each recorded bundle's executable differs from its fingerprint now (the signature is
    // not consulted); a bundle that is gone or unreadable is not tampered.
    std::vector<Status> currentStatus() const;

    // The bundle's fingerprint taken at `now`; nothing when the path is no bundle folder or its
    // executable cannot be read.
    static std::optional<Fingerprint> fingerprint(const std::filesystem::path& bundle, const Inspector::Tools& tools,
                                                  Date now);

    // "app-integrity.json": a compact object of application path -> fingerprint.
    static std::string encode(const std::map<std::string, Fingerprint>& baseline);
    // DecodeError when any part does not decode.
    static std::map<std::string, Fingerprint> decode(std::string_view bytes);

Q_SIGNALS:
    void finding(korvane::Finding finding, korvane::Presentation presentation);

private:
    void loadState();
    void check(bool initial);
    // The same check for installs that are not bundles (AppIntegrityMonitorInstalls.cpp).
    void checkInstalls();
    std::optional<Fingerprint> installFingerprint(const Platform::InstalledApps::Install& install) const;
    // The package or Flatpak record an install has now, filled into its fingerprint.
    void addRecord(const Platform::InstalledApps::Install& install, Fingerprint& fp) const;
    void judgeInstallChange(const Platform::InstalledApps::Install& install, Fingerprint current);
    std::optional<Fingerprint> fingerprintAt(const std::string& path) const;
    bool changedSince(const std::string& path, const Fingerprint& fp) const;
    void writeState() const;
    void report(std::string_view name, const std::string& path, const Fingerprint& before, const Fingerprint& current,
                const SignatureInfo& sig, bool sameDeveloper, bool update);

    Settings settings_;
    // Touched only in the queue.
    bool running_ = false;
    std::map<std::string, Fingerprint> baseline_;
    QTimer* timer_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    // Last, so that it is destroyed first: its thread ends before the state it works on goes.
    GuardQueue queue_;
};

}  // namespace korvane
