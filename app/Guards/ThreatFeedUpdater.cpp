/*
 * Keeps the installed threat list current from a signed feed. Construction removes interrupted
 * cache writes and installs the cached list if its signature verifies. start arms a repeating
 * timer and a one-shot first run; both call update(false), which returns early when auto-update is
 * off, the last check is recent or a download is running. update fetches over HTTPS with a size
 * cap enforced while the reply streams; onReplyFinished checks the result and passes the body to
 * accept, which verifies it, refuses an older version, writes the cache and only then installs the
 * list. Each attempt ends in finish, which sets the error, clears isUpdating_ and emits changed.
 */
#include "app/Guards/ThreatFeedUpdater.hpp"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <exception>
#include <utility>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"

#ifndef KORVANE_FEED_URL_DEFAULT
// The build may set either default; withOverrides can still replace both, and add a certificate
// file, at run time.
#define KORVANE_FEED_URL_DEFAULT "https://feed.korvane.app/storage/v1/object/public/korvane/threats/v1.json"
#endif
#ifndef KORVANE_FEED_PUBLIC_KEY_DEFAULT
#define KORVANE_FEED_PUBLIC_KEY_DEFAULT "REPLACE_WITH_FEED_PUBLIC_KEY"
#endif

namespace korvane {

namespace {

const char* const kAutoUpdateKey = "feedAutoUpdate";
const char* const kLastCheckedKey = "feedLastChecked";
const char* const kCacheFile = "threat-list.json";

const QString kNotConfigured = QStringLiteral("Feed signing key is not configured in this build.");
const QString kSignatureFailed = QStringLiteral("Downloaded list failed the signature check and was discarded.");
const QString kUnreadable = QStringLiteral("Downloaded list could not be read.");
const QString kDownloadFailed = QStringLiteral("Could not download the list. Will retry later.");

// An empty override counts as absent, so an empty value keeps the default.
bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

QString errorText(SignedThreatList::VerifyError error) {
    // Every verification error other than a bad signature is shown as an unreadable list.
    return error == SignedThreatList::VerifyError::badSignature ? kSignatureFailed : kUnreadable;
}

QDateTime toQDateTime(const Date& date) {
    // Seconds become whole milliseconds, the fraction below a millisecond dropped: 1.5 seconds
    // gives 1500.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0), Qt::UTC);
}

// The locale's long date pattern without the weekday and with abbreviated month names: the
// closest Qt has to an abbreviated date ("Mar 1, 2025", "1. März 2025").
QString abbreviatedPattern(const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Removes "dddd" with one adjacent comma or period and the spaces beside it: "dddd, MMMM d,
    // yyyy" becomes "MMMM d, yyyy", then "MMM d, yyyy" after the month is shortened below.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

}  // namespace

ThreatFeedUpdater::Config ThreatFeedUpdater::Config::defaults() {
    Config config;
    config.feedURL = QUrl(QStringLiteral(KORVANE_FEED_URL_DEFAULT));
    config.publicKey = KORVANE_FEED_PUBLIC_KEY_DEFAULT;
    return config;
}

ThreatFeedUpdater::Config ThreatFeedUpdater::Config::withOverrides(const std::optional<std::string>& feedURL,
                                                                    const std::optional<std::string>& feedPublicKey,
                                                                    const std::optional<std::string>& sslCertFile) {
    Config config = defaults();
    if (present(feedURL)) config.feedURL = QUrl(QString::fromStdString(*feedURL));
    if (present(feedPublicKey)) config.publicKey = *feedPublicKey;
    if (present(sslCertFile)) config.extraCertificates = std::filesystem::path(*sslCertFile);
    return config;
}

ThreatFeedUpdater::ThreatFeedUpdater(QSettings& settings, Config config, QObject* parent)
    : QObject(parent), settings_(settings), config_(std::move(config)) {
    // Auto-update is on until the user turns it off.
    autoUpdate_ = settings_.value(kAutoUpdateKey, true).toBool();
    const QVariant checked = settings_.value(kLastCheckedKey);
    // Only a valid stored date is used; anything else leaves lastChecked_ empty, so the first
    // update is not held back by minimumAge.
    if (checked.metaType().id() == QMetaType::QDateTime && checked.toDateTime().isValid())
        lastChecked_ = checked.toDateTime();
    // Done before the cache is read or written, as removeLeftovers requires.
    StateFile::removeLeftovers(cachePath());
    loadCache();
}

ThreatFeedUpdater::~ThreatFeedUpdater() {
    // The reply belongs to the network manager, a child of this object; stop it reporting back
    // into a half-destroyed updater.
    if (reply_) {
        // Aborting a reply emits finished; disconnecting first keeps onReplyFinished from running
        // on an updater being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool ThreatFeedUpdater::isConfigured() const { return config_.publicKey != kPlaceholderKey; }

QDateTime ThreatFeedUpdater::now() const {
    return config_.now ? config_.now() : QDateTime::currentDateTimeUtc();
}

std::filesystem::path ThreatFeedUpdater::cachePath() const {
    const std::filesystem::path folder = config_.supportFolder.empty() ? AppPaths::support() : config_.supportFolder;
    return folder / kCacheFile;
}

void ThreatFeedUpdater::setAutoUpdate(bool on) {
    // Setting the current value writes nothing and emits nothing.
    if (on == autoUpdate_) return;
    autoUpdate_ = on;
    settings_.setValue(kAutoUpdateKey, on);
    Q_EMIT changed();
}

void ThreatFeedUpdater::loadCache() {
    const auto bytes = StateFile::read(cachePath());
    // A build that is not configured ignores the cache; a cache that fails verification stays on
    // disk but is not installed.
    if (!bytes || !isConfigured()) return;
    try {
        auto result = SignedThreatList::decode(*bytes).verify(config_.publicKey);
        if (!result) return;
        installed_ = std::move(*result.list);
        ThreatIntel::shared().install(installed_);
    } catch (const std::exception&) {
        // A cache that does not decode counts as absent; the next successful update replaces it.
    }
}

void ThreatFeedUpdater::start() {
    // The timers are made once; calling start again restarts both, so the first run is again
    // delayed by firstRunDelay.
    if (!interval_) {
        interval_ = new QTimer(this);
        connect(interval_, &QTimer::timeout, this, [this] { update(false); });
        firstRun_ = new QTimer(this);
        firstRun_->setSingleShot(true);
        connect(firstRun_, &QTimer::timeout, this, [this] { update(false); });
    }
    interval_->start(config_.interval);
    firstRun_->start(config_.firstRunDelay);
}

void ThreatFeedUpdater::update(bool force) {
    // A forced update skips the auto-update and age checks, but not the in-flight and
    // configuration checks below.
    if (!force) {
        if (!autoUpdate_) return;
        if (lastChecked_) {
            // A last check in the future (a clock that was set ahead, then corrected) would
            // otherwise hold the list back for as long as the clock was wrong.
            const qint64 elapsed = lastChecked_->secsTo(now());
            // The age is counted in seconds: with a minimumAge of 3600 and a check 600 seconds
            // ago, nothing happens; a negative age lets the update through.
            if (elapsed >= 0 && elapsed < config_.minimumAge.count()) return;
        }
    }
    if (isUpdating_) return;
    if (!isConfigured()) {
        // Only a forced update reports the missing key, and changed is emitted only when that
        // error is new.
        if (force && lastError_ != kNotConfigured) {
            lastError_ = kNotConfigured;
            Q_EMIT changed();
        }
        return;
    }

    // Listeners see the update start with the previous error cleared.
    isUpdating_ = true;
    lastError_.reset();
    Q_EMIT changed();

    // The list is only ever fetched over HTTPS, whatever address a build or the environment names.
    if (!config_.feedURL.isValid() || config_.feedURL.scheme() != QStringLiteral("https")) {
        // finish runs later from the event loop, so a refused address ends the attempt the same
        // way a failed download does, after update has returned.
        QTimer::singleShot(0, this, [this] { finish(kDownloadFailed); });
        return;
    }

    // Made on first use as a child of this object, so it and its replies go with the updater.
    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(config_.feedURL);
    // Qt's network cache is neither read nor filled: every check reaches the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Korvane"));
    // The transfer is aborted when no data moves for this many milliseconds.
    request.setTransferTimeout(static_cast<int>(config_.timeout.count()));
    if (config_.extraCertificates) {
        // Naming certificates switches off Qt's loading of the system store on demand, so the
        // system's certificates are named too.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        authorities += QSslCertificate::fromPath(QString::fromStdString(config_.extraCertificates->string()),
                                                 QSsl::Pem);
        ssl.setCaCertificates(authorities);
        request.setSslConfiguration(ssl);
    }

    // Per-request state; a previous reply's body or cut-off must not leak into this one.
    body_.clear();
    tooLarge_ = false;
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    // Aborting makes the reply emit finished, where tooLarge_ turns it into a download failure.
    auto cutOff = [this, reply] {
        tooLarge_ = true;
        body_.clear();
        reply->abort();
    };
    // A declared length over the cap stops the download before any of the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, cutOff] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaximumBodyBytes) cutOff();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, cutOff] {
        if (tooLarge_) return;
        body_ += reply->readAll();
        // The check follows the append, so the buffer can exceed the cap by one chunk before it is
        // cleared.
        if (body_.size() > kMaximumBodyBytes) cutOff();
    });
    connect(reply, &QNetworkReply::finished, this, &ThreatFeedUpdater::onReplyFinished);
}

void ThreatFeedUpdater::onReplyFinished() {
    // reply_ is cleared first; a second call with no reply in flight returns at once.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();
    // Picks up bytes that arrived without a readyRead before the reply finished.
    if (!tooLarge_ && reply->isOpen()) body_ += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only status 200 counts: a 204 or 304 with no network error is still a failed download.
    if (tooLarge_ || body_.size() > kMaximumBodyBytes || reply->error() != QNetworkReply::NoError || status != 200) {
        body_.clear();
        finish(kDownloadFailed);
        return;
    }
    // Leaves body_ empty so the buffer is not held after the attempt.
    const QByteArray body = std::exchange(body_, QByteArray());
    accept(body);
}

void ThreatFeedUpdater::accept(const QByteArray& body) {
    const std::string bytes = body.toStdString();
    SignedThreatList envelope;
    try {
        // A body that does not decode is reported as a failed download, not as an unreadable list.
        envelope = SignedThreatList::decode(bytes);
    } catch (const std::exception&) {
        finish(kDownloadFailed);
        return;
    }
    auto result = envelope.verify(config_.publicKey);
    if (!result) {
        finish(errorText(result.error));
        return;
    }
    // A list is never downgraded; the same version again is accepted and re-installed.
    if (result.list->version < installed_.version) {
        finish(errorText(SignedThreatList::VerifyError::badPayload));
        return;
    }
    // The cache is written before the list is installed; if the write fails nothing changes and
    // lastChecked_ stays, so the next tick tries again.
    if (!StateFile::writeAtomically(cachePath(), bytes)) {
        finish(kDownloadFailed);
        return;
    }
    installed_ = std::move(*result.list);
    ThreatIntel::shared().install(installed_);
    // Only a successful update starts the minimumAge wait; failed attempts leave the last check as
    // it was.
    lastChecked_ = now();
    settings_.setValue(kLastCheckedKey, *lastChecked_);
    finish(std::nullopt);
}

void ThreatFeedUpdater::finish(const std::optional<QString>& error) {
    lastError_ = error;
    isUpdating_ = false;
    Q_EMIT changed();
}

QString ThreatFeedUpdater::statusTitle() const {
    // Version 0 is shown as the built-in list alone.
    if (installed_.version == 0) return QString::fromStdString(Platform::localWords("Built-in list only"));
    return QStringLiteral("Threat list v%1").arg(installed_.version);
}

QString ThreatFeedUpdater::statusDetail() const {
    QStringList parts;
    if (installed_.version < 1) {
        parts << QString::fromStdString(
            Platform::localWords("Look-alike domains, malware labels, installer brands and publisher IDs ship inside the app."));
    } else {
        const QDateTime published = toQDateTime(installed_.published);
        parts << QStringLiteral("Published ") + abbreviatedDate(published) + QStringLiteral(".");
        // 2,592,000 seconds is 30 days of 86,400 seconds each.
        if (published.secsTo(now()) > 2'592'000) parts << QStringLiteral("This list is older than 30 days.");
    }
    if (lastChecked_) parts << QStringLiteral("Last check ") + abbreviatedDateTime(*lastChecked_) + QStringLiteral(".");
    if (lastError_) parts << *lastError_;
    // The parts are joined with single spaces, each ending in its own period.
    return parts.join(QLatin1Char(' '));
}

QString ThreatFeedUpdater::abbreviatedDate(const QDateTime& date) {
    const QLocale locale;
    // Converted to local time first, so the date is the user's calendar day.
    return locale.toString(date.toLocalTime().date(), abbreviatedPattern(locale));
}

QString ThreatFeedUpdater::abbreviatedDateTime(const QDateTime& date) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // The time uses the locale's short format after the abbreviated date.
    return locale.toString(local.date(), abbreviatedPattern(locale)) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace korvane
