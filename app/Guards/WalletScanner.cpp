#include "app/Guards/WalletScanner.hpp"

#include <QMetaObject>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/WalletData.hpp"
#include "app/System/HistoryStore.hpp"
#include "core/RtfText.hpp"
#include "core/TextLayout.hpp"
#include "core/Uuid.hpp"

namespace korvane {
namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

bool isHidden(const fs::path& item) {
    const std::string name = item.filename().string();
    return !name.empty() && name[0] == '.';
}

// Folders whose insides belong to one document or program, shown as a single item.
bool isPackage(const fs::path& folder) {
    static constexpr std::string_view kPackages[] = {"app", "bundle", "framework", "plugin", "kext", "photoslibrary"};
    const std::string ext = lowerExtension(folder);
    return std::find(std::begin(kPackages), std::end(kPackages), ext) != std::end(kPackages);
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct ImageFile {
    fs::path path;
    std::optional<fs::file_time_type> modified;
};

struct Walk {
    std::vector<fs::path> texts;
    std::vector<ImageFile> images;
    std::vector<std::string> unreadable;
    int items = 0;
    bool full = false;  // the item limit was reached
};

class Walker {
public:
    Walker(bool includeImages, const CancelFlag& cancel, Walk& walk)
        : includeImages_(includeImages), cancel_(cancel), walk_(walk) {}

    // Depth first, entries of a folder in name order. False once the walk of all folders ends.
    bool walkFolder(const fs::path& scanned, const fs::path& folder, int level) {
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::none, ec);
        if (ec) {
            noteUnreadable(scanned);
            return true;
        }
        // Only the entries the item limit can still reach are kept: the first ones by name, one
        // more to tell that the limit cut the folder short. A folder of a million files costs
        // the listing, never a million entries in memory (an entry with its parsed path costs
        // hundreds of bytes); the surplus is trimmed every few thousand entries.
        const auto keep = static_cast<std::size_t>(std::max(WalletScanner::maxItems - walk_.items, 0)) + 1;
        constexpr std::size_t surplus = 4096;
        const auto byName = [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); };
        const auto trim = [&](std::vector<fs::directory_entry>& list) {
            if (list.size() <= keep) return;
            std::nth_element(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep), list.end(), byName);
            list.resize(keep);
        };
        std::vector<fs::directory_entry> entries;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (isHidden(it->path())) continue;
            entries.push_back(*it);
            if (entries.size() >= keep + surplus) trim(entries);
        }
        if (ec) noteUnreadable(scanned);
        trim(entries);
        std::sort(entries.begin(), entries.end(), byName);
        for (const fs::directory_entry& entry : entries) {
            if (walk_.items >= WalletScanner::maxItems) {
                walk_.full = true;
                return false;
            }
            ++walk_.items;
            if (cancel_.value()) return false;
            // The entry's type comes from the folder listing, so most entries cost no call of their
            // own; links are never followed or read.
            std::error_code sec;
            if (entry.is_symlink(sec) || sec) continue;
            const bool directory = entry.is_directory(sec);
            if (sec) continue;
            if (directory) {
                // Items of the next level exist only up to the depth limit.
                if (level < WalletScanner::maxDepth && !isPackage(entry.path()) &&
                    !walkFolder(scanned, entry.path(), level + 1))
                    return false;
                continue;
            }
            if (!entry.is_regular_file(sec) || sec) continue;  // sockets and FIFOs are never read
            consider(entry);
        }
        return true;
    }

private:
    void consider(const fs::directory_entry& entry) {
        const std::string ext = lowerExtension(entry.path());
        if (WalletData::isTextExtension(ext)) {
            // Reading refuses a file above the size limit from its opened size; asking for the size
            // here too would cost every text file a call more.
            walk_.texts.push_back(entry.path());
        } else if (includeImages_ && WalletData::isImageExtension(ext)) {
            std::error_code ec;
            std::uintmax_t size = entry.file_size(ec);
            if (ec) size = 0;
            if (size >= WalletScanner::minImageBytes && size <= WalletScanner::maxImageBytes) {
                ImageFile image{entry.path(), std::nullopt};
                const auto modified = entry.last_write_time(ec);
                if (!ec) image.modified = modified;
                walk_.images.push_back(std::move(image));
            }
        }
    }

    void noteUnreadable(const fs::path& scanned) {
        const std::string name = scanned.filename().string();
        if (std::find(walk_.unreadable.begin(), walk_.unreadable.end(), name) == walk_.unreadable.end())
            walk_.unreadable.push_back(name);
    }

    bool includeImages_;
    const CancelFlag& cancel_;
    Walk& walk_;
};

// The text of a file as the secret detector reads it; nothing when it cannot be read.
std::optional<std::string> fileText(const fs::path& file) {
    std::string bytes;
    const bool read = Platform::readRegularFile(file, WalletScanner::maxTextBytes,
                                                [&](std::string_view piece) { bytes.append(piece); });
    if (!read) return std::nullopt;
    if (lowerExtension(file) == "rtf") {
        if (auto text = RtfText::plainText(bytes)) return text;
    }
    if (Text::isValidUTF8(bytes)) return bytes;
    return latin1ToUtf8(bytes);
}

int bip39WordCount(std::string_view text) {
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i && SecretDetector::isWord(Text::lowercased(text.substr(i, j - i)))) ++count;
        i = j;
    }
    return count;
}

// The secrets in every reading of an image's text, equal findings once, phrase findings first as
// in one reading.
std::vector<SecretFinding> imageSecrets(const std::string& text) {
    std::vector<SecretFinding> findings;
    for (const std::string& reading : TextLayout::split(text)) {
        for (SecretFinding& finding : SecretDetector::scan(reading))
            if (std::find(findings.begin(), findings.end(), finding) == findings.end())
                findings.push_back(std::move(finding));
    }
    std::stable_partition(findings.begin(), findings.end(), [](const SecretFinding& f) { return f.wordCount.has_value(); });
    return findings;
}

std::string plural(int n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

}  // namespace

WalletScanner::Places WalletScanner::defaultPlaces() {
    Platform::Folders& folders = Platform::folders();
    Places places;
    places.home = folders.home();
    // The user folders, each once, then iCloud Drive's folder. Linux has no setting for where
    // screenshots go (GNOME and KDE save them into Pictures, walked anyway), so no folder is added
    // for it. A user folder that is the home folder itself (a desktop without user
    // folders points them there) would turn the scan into a walk of everything; it is left out.
    for (const fs::path& folder : {folders.desktop(), folders.documents(), folders.downloads(), folders.pictures(),
                                   places.home / "Library/Mobile Documents/com~apple~CloudDocs"}) {
        if (folder.empty() || folder.lexically_normal() == places.home.lexically_normal()) continue;
        if (std::find(places.documentFolders.begin(), places.documentFolders.end(), folder) !=
            places.documentFolders.end())
            continue;
        places.documentFolders.push_back(folder);
    }
    places.applicationFolders = {folders.system("/Applications"), places.home / "Applications"};
    places.installRoot = folders.root();
    places.seenFile = AppPaths::support() / "extensions-seen.json";
    places.cacheHome = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
    return places;
}

WalletScanner::WalletScanner(SummarySink onSummary, Places places, QObject* parent)
    : QObject(parent), onSummary_(std::move(onSummary)), places_(std::move(places)) {}

WalletScanner::~WalletScanner() {
    cancelFlag_->setValue(true);
    if (task_.joinable()) task_.join();
}

void WalletScanner::start(bool includeImages) {
    if (isScanning_) return;
    isScanning_ = true;
    progress_ = 0;
    progressText_ = "Preparing";
    report_.reset();
    cancelFlag_->setValue(false);
    Q_EMIT changed();
    if (task_.joinable()) task_.join();  // the last scan's thread, already done
    task_ = std::thread([this, includeImages, cancel = cancelFlag_, places = places_] {
        auto progress = [this](const std::string& text, double fraction) {
            QMetaObject::invokeMethod(
                this,
                [this, text, fraction] {
                    if (!isScanning_) return;
                    progressText_ = text;
                    progress_ = fraction;
                    Q_EMIT changed();
                },
                Qt::QueuedConnection);
        };
        Report report = run(includeImages, *cancel, progress, places);
        QMetaObject::invokeMethod(
            this,
            [this, report = std::move(report)] {
                report_ = report;
                isScanning_ = false;
                progress_ = 1.0;
                progressText_ = report.cancelled ? "Scan stopped" : "Scan complete";
                Q_EMIT changed();
                logSummary(report);
            },
            Qt::QueuedConnection);
    });
}

void WalletScanner::stop() { cancelFlag_->setValue(true); }

void WalletScanner::logSummary(const Report& report) {
    if (onSummary_) onSummary_(summaryFinding(report), Presentation::silent);
}

WalletScanner::Report WalletScanner::run(bool includeImages, const CancelFlag& cancel, const Progress& progress,
                                         const Places& places) {
    const auto started = std::chrono::steady_clock::now();
    Report report;

    progress("Checking browser wallet extensions", 0.02);
    report.extensions = walletExtensions(places.home, places.seenFile);
    progress("Checking desktop wallet apps", 0.05);
    report.apps = walletApps(places.applicationFolders, places.tools);
    if (!places.installRoot.empty()) {
        auto installed = installedWalletApps({places.installRoot, places.home});
        report.apps.insert(report.apps.end(), std::make_move_iterator(installed.begin()),
                           std::make_move_iterator(installed.end()));
    }
    progress("Checking messaging apps", 0.07);
    report.messengers = messengerChecks(places.home, places.applicationFolders);

    Walk walk;
    Walker walker(includeImages, cancel, walk);
    for (const fs::path& folder : places.documentFolders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        if (!walker.walkFolder(folder, folder, 1)) break;
    }
    report.unreadableFolders = walk.unreadable;

    std::stable_sort(walk.images.begin(), walk.images.end(), [](const ImageFile& a, const ImageFile& b) {
        const auto past = fs::file_time_type::min();
        return a.modified.value_or(past) > b.modified.value_or(past);
    });
    if (walk.images.size() > maxImages) walk.images.resize(maxImages);

    const double total = static_cast<double>(walk.texts.size() + 4 * walk.images.size());
    std::atomic<std::size_t> done{0};
    auto fraction = [&] { return 0.08 + 0.9 * static_cast<double>(done.load()) / (total + 1); };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Runs work(i) for the items 0..count-1 on every core, each item once, until the stop
    // request is set; items not started stay untouched.
    auto onEveryCore = [&](std::size_t count, const std::function<void(std::size_t)>& work) {
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (;;) {
                if (cancel.value()) return;
                const std::size_t i = next.fetch_add(1);
                if (i >= count) return;
                work(i);
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t k = 1; k < std::min<std::size_t>(cores, count); ++k) helpers.emplace_back(worker);
        worker();
        for (std::thread& t : helpers) t.join();
    };

    // Text phase: files are read and searched on every core; hits keep the order the files were found in.
    struct TextResult {
        bool read = false;
        std::vector<SecretFinding> findings;
    };
    std::vector<TextResult> texts(walk.texts.size());
    onEveryCore(walk.texts.size(), [&](std::size_t i) {
        const fs::path& file = walk.texts[i];
        if ((i + 1) % progressEvery == 0) progress("Reading " + file.filename().string(), fraction());
        const auto text = fileText(file);
        done += 1;
        if (!text) return;
        texts[i].findings = SecretDetector::scan(*text);
        texts[i].read = true;
    });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].read) continue;
        ++report.filesScanned;
        if (!texts[i].findings.empty())
            report.secrets.push_back({Uuid::random(), walk.texts[i].string(), std::move(texts[i].findings), false});
    }

    if (places.clipboardHistories && !cancel.value()) {
        progress("Checking clipboard histories", fraction());
        int storesRead = 0;
        for (auto& hit : historySecrets(places, cancel, storesRead)) report.secrets.push_back(std::move(hit));
        report.filesScanned += storesRead;
    }

    // Image phase: images are independent, so every core recognises its share; results keep the
    // images' order (newest first).
    if (includeImages && !walk.images.empty()) {
        Platform::TextRecognition& recognition =
            places.recognition != nullptr ? *places.recognition : Platform::textRecognition();
        struct Result {
            bool handed = false;
            std::optional<std::string> text;
        };
        std::vector<Result> results(walk.images.size());
        onEveryCore(walk.images.size(), [&](std::size_t i) {
            const fs::path& image = walk.images[i].path;
            progress("Reading image " + image.filename().string(), fraction());
            results[i].handed = true;
            // The fast text only decides whether the accurate pass runs, which replaces it, so
            // its reading stops once the count is reached; when the accurate pass yields nothing
            // the fast text is read whole (what was read stays if that fails too).
            const auto enough = [](const std::string& read) {
                const std::string_view first = std::string_view(read).substr(0, read.find(TextLayout::readingBreak));
                return bip39WordCount(first) >= accurateWordCount;
            };
            auto text = recognition.recognizeUntil(image, enough);
            if (text && enough(*text)) {
                if (auto accurate = recognition.recognize(image, true))
                    text = std::move(accurate);
                else if (auto whole = recognition.recognize(image, false))
                    text = std::move(whole);
            }
            results[i].text = std::move(text);
            done += 4;
        });
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!results[i].handed) continue;
            ++report.imagesScanned;
            if (!results[i].text || results[i].text->empty()) continue;
            auto findings = imageSecrets(*results[i].text);
            if (!findings.empty())
                report.secrets.push_back({Uuid::random(), walk.images[i].path.string(), std::move(findings), true});
        }
    }

    report.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report.cancelled = cancel.value();
    return report;
}

std::vector<WalletScanner::SecretHit> WalletScanner::historySecrets(const Places& places, const CancelFlag& cancel,
                                                                    int& filesRead) {
    const fs::path cacheHome = places.cacheHome.empty() ? places.home / ".cache" : places.cacheHome;
    // Each entry of a history is its own copy, so each text is searched alone; a manager that keeps
    // the same phrase many times (or in several files) is one hit with each kind of secret once.
    std::vector<SecretHit> hits;
    for (const auto& location : HistoryStore::locations(places.home, cacheHome)) {
        if (cancel.value()) break;
        ++filesRead;
        const auto place = HistoryStore::placeName(location.manager);
        auto hit = std::find_if(hits.begin(), hits.end(), [&](const SecretHit& h) { return h.path == place; });
        for (const auto& text : HistoryStore::read(location, maxHistoryBytes)) {
            for (auto& finding : SecretDetector::scan(text)) {
                if (hit == hits.end()) {
                    hits.push_back({Uuid::random(), place, {}, false, true});
                    hit = std::prev(hits.end());
                }
                if (std::find(hit->findings.begin(), hit->findings.end(), finding) == hit->findings.end())
                    hit->findings.push_back(std::move(finding));
            }
        }
    }
    return hits;
}

Finding WalletScanner::summaryFinding(const Report& report) {
    const int s = static_cast<int>(report.secrets.size());
    const int a = static_cast<int>(std::count_if(report.apps.begin(), report.apps.end(), [](const WalletApp& app) {
        return app.assessment.severity() == Severity::danger;
    }));
    const int e = static_cast<int>(std::count_if(report.extensions.begin(), report.extensions.end(),
                                                 [](const ExtensionHit& hit) { return hit.verified == false; }));
    const int m = static_cast<int>(
        std::count_if(report.messengers.begin(), report.messengers.end(),
                      [](const MessengerCheck& check) { return check.assessment.severity() == Severity::danger; }));
    const int x = static_cast<int>(report.extensions.size());

    std::vector<Signal> signals;
    if (s > 0) signals.push_back({Severity::danger, plural(s, "file") + " with a recovery phrase or key", ""});
    if (a > 0) signals.push_back({Severity::danger, plural(a, "wallet app") + " with an invalid signature", ""});
    if (e > 0)
        signals.push_back({Severity::danger, plural(e, "wallet extension") + " not matching the official store ID", ""});
    if (m > 0) signals.push_back({Severity::danger, "Messaging app with a known session-theft vulnerability", ""});
    if (x > 0) signals.push_back({Severity::caution, plural(x, "wallet extension") + " in your browsers", ""});

    const Severity severity = s > 0 || a > 0 || e > 0 || m > 0 ? Severity::danger
                              : x > 0                          ? Severity::caution
                                                               : Severity::info;
    std::string title = s > 0 ? "Exposure scan found secrets in plain sight" : "Exposure scan finished";
    std::string subtitle = std::to_string(report.filesScanned) + " files and " + std::to_string(report.imagesScanned) +
                           " images checked";
    return Finding(FindingSource::scan, severity, std::move(title), std::move(subtitle), std::move(signals));
}

nlohmann::json toJson(const WalletScanner::Report& report) {
    using json = nlohmann::json;
    json secrets = json::array();
    for (const auto& hit : report.secrets) {
        json findings = json::array();
        for (const SecretFinding& f : hit.findings) findings.push_back(toJson(f));
        secrets.push_back({{"path", hit.path},
                           {"fromImage", hit.fromImage},
                           {"fromHistory", hit.fromHistory},
                           {"findings", findings}});
    }
    json extensions = json::array();
    for (const auto& hit : report.extensions)
        extensions.push_back({{"wallet", hit.wallet},
                              {"browser", hit.browser},
                              {"profile", hit.profile},
                              {"verified", hit.verified ? json(*hit.verified) : json(nullptr)},
                              {"isNew", hit.isNew},
                              {"extensionID", hit.extensionID}});
    json apps = json::array();
    for (const auto& app : report.apps)
        apps.push_back({{"name", app.name}, {"path", app.path}, {"assessment", toJson(app.assessment)}});
    json messengers = json::array();
    for (const auto& check : report.messengers)
        messengers.push_back({{"app", check.app}, {"version", check.version}, {"assessment", toJson(check.assessment)}});
    return {{"secrets", secrets},
            {"extensions", extensions},
            {"apps", apps},
            {"messengers", messengers},
            {"filesScanned", report.filesScanned},
            {"imagesScanned", report.imagesScanned},
            {"unreadableFolders", report.unreadableFolders},
            {"duration", report.duration},
            {"cancelled", report.cancelled}};
}

}  // namespace korvane
