// The exposure scan: where on this computer are the user's wallet secrets and wallets exposed to
// an infostealer? It reads text files and screenshots in the user's document folders for recovery
// phrases and private keys, lists the wallet extensions of the browsers, grades the desktop wallet
// applications and checks the messengers whose sessions infostealers copy.
//
// The scan runs on a worker thread; progress and the result come back to the main thread as
// queued calls, and the summary finding leaves through the callback the application gives. Nothing
// it finds is written anywhere except the list of extensions seen, which lets the next scan mark
// what is new.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Guards/Finding.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/Inspector.hpp"
#include "core/Core.hpp"
#include "core/SecretDetector.hpp"

namespace korvane {

// The stop request shared by the scanner and its running scan.
class CancelFlag {
public:
    bool value() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void setValue(bool value) {
        std::lock_guard guard(lock_);
        value_ = value;
    }

private:
    mutable std::mutex lock_;
    bool value_ = false;
};

class WalletScanner : public QObject {
    Q_OBJECT
public:
    struct SecretHit {
        std::string id;
        std::string path;
        std::vector<SecretFinding> findings;  // never empty
        bool fromImage = false;
        // Found in a clipboard manager's history: path is the place's name ("clipboard history of
        // GPaste"), not a file to show.
        bool fromHistory = false;
    };
    struct ExtensionHit {
        std::string id;
        std::string wallet;
        std::string browser;
        std::string profile;
        // Yes: the official store ID. No: known malicious, or a wallet's name under another ID.
        // Absent: no official ID on file for the wallet claimed.
        std::optional<bool> verified;
        bool isNew = false;
        std::string extensionID;
    };
    struct WalletApp {
        std::string id;
        std::string name;
        std::string path;
        Assessment assessment;
    };
    struct MessengerCheck {
        std::string id;
        std::string app;
        std::string version;
        Assessment assessment;
    };
    struct Report {
        // Text files in the order found, then clipboard histories (one hit per manager), then
        // images newest first.
        std::vector<SecretHit> secrets;
        std::vector<ExtensionHit> extensions;
        std::vector<WalletApp> apps;
        std::vector<MessengerCheck> messengers;
        int filesScanned = 0;
        int imagesScanned = 0;
        std::vector<std::string> unreadableFolders;
        double duration = 0;
        bool cancelled = false;
    };

    // Where the scan looks. defaultPlaces() gives this user's folders; tests point it elsewhere.
    struct Places {
        std::filesystem::path home;
        // The user's cache folder ($XDG_CACHE_HOME), where some clipboard managers keep their
        // history; home/.cache when empty.
        std::filesystem::path cacheHome;
        // Whether the clipboard managers' history stores are read.
        bool clipboardHistories = true;
        std::vector<std::filesystem::path> documentFolders;     // walked in this order
        std::vector<std::filesystem::path> applicationFolders;  // "/Applications", then ~/Applications
        // The root below which installs that are not bundles (desktop entries, AppImages, /opt) are
        // looked for, with home for the user's own; none are looked for when empty.
        std::filesystem::path installRoot;
        std::filesystem::path seenFile;                          // "extensions-seen.json"
        Inspector::Tools tools;
        Platform::TextRecognition* recognition = nullptr;  // the platform's when null
    };
    static Places defaultPlaces();

    // Limits of the folder walk.
    static constexpr int maxDepth = 6;
    static constexpr int maxItems = 40'000;
    static constexpr std::uintmax_t maxTextBytes = 2'999'999;
    static constexpr std::uintmax_t minImageBytes = 10'001;
    static constexpr std::uintmax_t maxImageBytes = 29'999'999;
    static constexpr std::size_t maxImages = 2'500;
    static constexpr int accurateWordCount = 8;
    static constexpr int progressEvery = 25;
    // A clipboard manager's store is read up to this size per file (SQLite files whole).
    static constexpr std::uintmax_t maxHistoryBytes = 64u << 20;

    using Progress = std::function<void(const std::string& text, double fraction)>;
    // Receives the summary finding of every finished scan, with the presentation it asks for.
    using SummarySink = std::function<void(const Finding&, Presentation)>;

    explicit WalletScanner(SummarySink onSummary = {}, Places places = defaultPlaces(), QObject* parent = nullptr);
    // Asks a running scan to stop and waits for it.
    ~WalletScanner() override;

    // Main thread. Starts a scan unless one is running.
    void start(bool includeImages);
    // Main thread. The running scan ends its current phase at its next check.
    void stop();

    bool isScanning() const { return isScanning_; }
    const std::string& progressText() const { return progressText_; }
    double progress() const { return progress_; }
    const std::optional<Report>& report() const { return report_; }

    // The whole scan, on the calling thread; progress may be called from any thread.
    static Report run(bool includeImages, const CancelFlag& cancel, const Progress& progress,
                      const Places& places = defaultPlaces());

    // The secrets in the clipboard managers' history stores, one hit per manager that holds any;
    // filesRead counts the store files read.
    static std::vector<SecretHit> historySecrets(const Places& places, const CancelFlag& cancel, int& filesRead);
    static std::vector<ExtensionHit> walletExtensions(const std::filesystem::path& home,
                                                      const std::filesystem::path& seenFile);
    static std::vector<WalletApp> walletApps(const std::vector<std::filesystem::path>& applicationFolders,
                                             const Inspector::Tools& tools = {});
    // The installs of the wallet apps that are not bundles, each graded by the package manager's
    // record of its files (none for an AppImage or a copy unpacked by hand).
    static std::vector<WalletApp> installedWalletApps(const Platform::InstalledApps::Places& places);
    static std::vector<MessengerCheck> messengerChecks(const std::filesystem::path& home,
                                                       const std::vector<std::filesystem::path>& applicationFolders);
    // -1, 0 or 1; pieces that are not numbers count as 0.
    static int compareVersions(std::string_view a, std::string_view b);
    // The display name of one installed Chromium extension; empty when it cannot be read.
    static std::string extensionName(const std::filesystem::path& extensionFolder);
    // The summary finding logged for a report.
    static Finding summaryFinding(const Report& report);

Q_SIGNALS:
    // isScanning, progressText, progress or report changed.
    void changed();

private:
    void logSummary(const Report& report);

    SummarySink onSummary_;
    Places places_;
    bool isScanning_ = false;
    std::string progressText_;
    double progress_ = 0;
    std::optional<Report> report_;
    std::shared_ptr<CancelFlag> cancelFlag_ = std::make_shared<CancelFlag>();
    std::thread task_;
};

// JSON form of a report: paths, kinds, counts and marks; never a secret.
nlohmann::json toJson(const WalletScanner::Report& report);

}  // namespace korvane
