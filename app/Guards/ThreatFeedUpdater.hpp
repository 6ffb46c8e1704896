// Keeps the threat list current: fetches the signed list from the feed server about once a week,
// verifies its Ed25519 signature, refuses anything unsigned, unreadable or older than what is
// installed, caches the accepted envelope byte for byte and installs the list into
// ThreatIntel::shared(). At construction it re-installs the cached list, so the index is
// populated without network access. Lives on the main thread; the download is asynchronous.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/ThreatIntel.hpp"

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

namespace korvane {

class ThreatFeedUpdater : public QObject {
    Q_OBJECT

public:
    // The key text of a build that has no feed configured.
    static constexpr const char* kPlaceholderKey = "REPLACE_WITH_FEED_PUBLIC_KEY";
    // Far above any real list; a larger body is cut off and fails like a download error.
    static constexpr std::int64_t kMaximumBodyBytes = 8 * 1024 * 1024;

    struct Config {
        QUrl feedURL;
        std::string publicKey;  // 44 characters of standard Base64, or the placeholder
        std::chrono::milliseconds timeout{std::chrono::seconds(20)};
        std::chrono::milliseconds firstRunDelay{std::chrono::seconds(20)};
        std::chrono::milliseconds interval{std::chrono::hours(6)};
        std::chrono::seconds minimumAge{std::chrono::days(7)};  // between scheduled fetches
        std::filesystem::path supportFolder;  // empty: AppPaths::support()
        // PEM certificates trusted beside the system's store (what SSL_CERT_FILE names).
        std::optional<std::filesystem::path> extraCertificates;
        std::function<QDateTime()> now;  // empty: the system clock

        // The build's feed address and public key (CMake cache variables KORVANE_FEED_URL and
        // KORVANE_FEED_PUBLIC_KEY), the Part's time-out, delay and interval.
        static Config defaults();
        // The defaults with what the environment says applied: KORVANE_FEED_URL and
        // KORVANE_FEED_PUBLIC_KEY replace the build's values when set and not empty, and
        // SSL_CERT_FILE, when set and not empty, names extra trusted certificates. The caller
        // reads the environment and passes the values in.
        static Config withOverrides(const std::optional<std::string>& feedURL,
                                    const std::optional<std::string>& feedPublicKey,
                                    const std::optional<std::string>& sslCertFile = std::nullopt);
    };

    // Reads "feedAutoUpdate" (default yes) and "feedLastChecked" from `settings`, which must
    // outlive the updater, then installs the cached list when it verifies.
    explicit ThreatFeedUpdater(QSettings& settings, Config config = Config::defaults(), QObject* parent = nullptr);
    ~ThreatFeedUpdater() override;

    // Arms the repeating timer and the delayed first run (both replace earlier ones).
    void start();
    // `force`: the user asked for it now, so neither the switch nor the weekly limit applies.
    // Returns at once; the download runs asynchronously on this thread.
    void update(bool force);

    bool autoUpdate() const { return autoUpdate_; }
    void setAutoUpdate(bool on);
    bool isUpdating() const { return isUpdating_; }
    std::optional<QDateTime> lastChecked() const { return lastChecked_; }
    std::optional<QString> lastError() const { return lastError_; }
    const ThreatList& installed() const { return installed_; }
    bool isConfigured() const;

    QString statusTitle() const;
    QString statusDetail() const;

    // Dates as the status texts show them, in the user's locale.
    static QString abbreviatedDate(const QDateTime& date);
    static QString abbreviatedDateTime(const QDateTime& date);

Q_SIGNALS:
    // Any observable field changed.
    void changed();

private:
    void loadCache();
    void finish(const std::optional<QString>& error);
    void onReplyFinished();
    void accept(const QByteArray& body);
    QDateTime now() const;
    std::filesystem::path cachePath() const;

    QSettings& settings_;
    Config config_;
    QNetworkAccessManager* network_ = nullptr;  // created at the first download
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool tooLarge_ = false;
    QTimer* interval_ = nullptr;
    QTimer* firstRun_ = nullptr;

    bool autoUpdate_ = true;
    bool isUpdating_ = false;
    std::optional<QDateTime> lastChecked_;
    std::optional<QString> lastError_;
    ThreatList installed_ = ThreatList::empty();
};

}  // namespace korvane
