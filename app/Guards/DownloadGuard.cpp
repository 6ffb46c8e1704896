#include "app/Guards/DownloadGuard.hpp"

#include <QFileSystemWatcher>
#include <QString>
#include <system_error>

#include "core/DownloadAnalyzer.hpp"
#include "core/Path.hpp"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path) { return Text::lowercased(Path::extension(path.string())); }

// The folder's visible top-level entries in listing order; an unreadable folder lists as empty.
std::vector<fs::path> visibleEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') entries.push_back(it->path());
    }
    return entries;
}

// The title of the first signal whose title begins with one of the prefixes.
const Signal* firstTitled(const std::vector<Signal>& signals, std::initializer_list<std::string_view> prefixes) {
    for (const Signal& signal : signals)
        for (std::string_view prefix : prefixes)
            if (signal.title().starts_with(prefix)) return &signal;
    return nullptr;
}

// Whether a browser is still writing the file's content under a temporary name beside it. Firefox
// creates an empty file under the final name next to "name.part" and renames the .part over it at
// the end: until then the file under the final name is only a placeholder.
bool stillArriving(const fs::path& entry) {
    std::error_code ec;
    for (std::string_view partial : DownloadAnalyzer::partialExtensions()) {
        fs::path beside = entry;
        beside += ".";
        beside += partial;
        if (fs::exists(fs::symlink_status(beside, ec))) return true;
    }
    return false;
}

}  // namespace

std::vector<fs::path> DownloadGuard::defaultFolders() {
    std::vector<fs::path> folders;
    for (fs::path folder : {Platform::folders().downloads(), Platform::folders().desktop()})
        if (!folder.empty()) folders.push_back(std::move(folder));
    return folders;
}

DownloadGuard::DownloadGuard(Settings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      log_(settings_.log ? *settings_.log : Platform::systemLog()),
      queue_(".downloads") {}

DownloadGuard::DownloadGuard() : DownloadGuard(Settings{}) {}

DownloadGuard::~DownloadGuard() = default;

void DownloadGuard::start() {
    queue_.post([this] { startInQueue(); });
}

void DownloadGuard::stop() {
    queue_.post([this] { stopInQueue(); });
}

bool DownloadGuard::isRunning() const {
    return queue_.sync([this] { return running_; });
}

void DownloadGuard::inspectNow(const fs::path& file) {
    queue_.post([this, file] { inspect(fs::absolute(file), true); });
}

std::int64_t DownloadGuard::sizeOf(const fs::path& item) {
    std::error_code ec;
    if (lowerExtension(item) == "app") {
        const auto modified = fs::last_write_time(item, ec);
        if (ec) return 0;
        const auto since1970 = std::chrono::file_clock::to_sys(modified).time_since_epoch();
        return std::chrono::floor<std::chrono::seconds>(since1970).count();
    }
    const std::uintmax_t size = fs::file_size(item, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::pair<Finding, Presentation> DownloadGuard::findingFor(const fs::path& file, const Assessment& verdict,
                                                           bool manual) {
    const std::string name = file.filename().string();
    const Severity severity = verdict.severity();
    const std::vector<Signal> warnings = verdict.warnings();
    std::string title, subtitle;
    switch (severity) {
    case Severity::danger:
        title = "Do not open " + name;
        subtitle = warnings.empty() ? "This file shows signs of malware." : warnings.front().title();
        break;
    case Severity::caution:
        title = "Check " + name + " before opening";
        subtitle = warnings.empty() ? "Something about this file is unusual." : warnings.front().title();
        break;
    case Severity::info: {
        title = name + " looks legitimate";
        const std::vector<Signal>& all = verdict.signals();
        if (const Signal* vouching = firstTitled(all, {"Genuine", "Notarized"}))
            subtitle = vouching->title();
        else
            subtitle = all.empty() ? "No warning signs found." : all.front().title();
        break;
    }
    }
    Finding finding(manual ? FindingSource::manual : FindingSource::download, severity, std::move(title),
                    std::move(subtitle), verdict.sorted(), file.string());
    Presentation presentation = Presentation::panel;
    if (!manual)
        presentation = severity == Severity::danger    ? Presentation::panel
                       : severity == Severity::caution ? Presentation::notify
                                                       : Presentation::silent;
    return {std::move(finding), presentation};
}

void DownloadGuard::startInQueue() {
    if (running_) return;
    running_ = true;
    watcher_ = new QFileSystemWatcher(queue_.context());
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, queue_.context(),
                     [this](const QString& folder) { scheduleScan(folder.toStdString(), settings_.eventDelay); });
    for (const fs::path& folder : settings_.folders) {
        // What is there already was the user's before the guard looked: never reported.
        for (const fs::path& entry : visibleEntries(folder)) known_.insert(entry.string());
        watch(folder);
    }
}

void DownloadGuard::watch(const fs::path& folder) {
    if (!watcher_->addPath(QString::fromStdString(folder.string())))
        log_.write("cannot watch " + folder.string() + " (permission?)");
}

void DownloadGuard::stopInQueue() {
    running_ = false;
    // known, pendingSizes and scheduled stay: a scan already scheduled finds the guard stopped.
    delete watcher_;
    watcher_ = nullptr;
}

void DownloadGuard::scheduleScan(const std::string& folder, std::chrono::milliseconds delay) {
    if (!running_ || !scheduled_.insert(folder).second) return;  // a burst of events gives one scan
    queue_.after(delay, [this, folder] {
        scheduled_.erase(folder);
        scan(folder);
    });
}

void DownloadGuard::scan(const std::string& folder) {
    if (!running_) return;
    bool recheck = false;
    for (const fs::path& entry : visibleEntries(folder)) {
        const std::string path = entry.string();
        if (known_.contains(path)) continue;
        const std::string ext = lowerExtension(entry);
        // Still arriving under a browser's temporary name: looked at again under its final name.
        if (DownloadAnalyzer::partialExtensions().contains(ext)) continue;
        if (!DownloadAnalyzer::watchedExtensions().contains(ext) && !isWatchedProgram(entry)) continue;
        if (stillArriving(entry)) {
            pendingSizes_.erase(path);  // the rename that finishes it is an event of its own
            continue;
        }
        const std::int64_t size = sizeOf(entry);
        const auto pending = pendingSizes_.find(path);
        if (pending != pendingSizes_.end() && pending->second == size) {
            pendingSizes_.erase(pending);
            known_.insert(path);
            inspect(entry, false);
        } else {
            pendingSizes_[path] = size;
            recheck = true;
        }
    }
    if (recheck) scheduleScan(folder, settings_.recheckDelay);
}

bool DownloadGuard::isWatchedProgram(const fs::path& entry) {
    // A program without a telling extension is watched by its first bytes. An empty file may be
    // one still being written: it is looked at again at the next event, not remembered.
    const std::string path = entry.string();
    std::error_code ec;
    const auto size = fs::file_size(entry, ec);
    if (!ec && size == 0) return false;
    if (!Inspector::isProgram(entry)) {
        known_.insert(path);
        return false;
    }
    return true;
}

void DownloadGuard::inspect(const fs::path& file, bool manual) {
    const DownloadFacts facts = Inspector::downloadFacts(file, settings_.tools);
    auto reported = findingFor(file, DownloadAnalyzer::analyze(facts), manual);
    queue_.toOwner([this, reported = std::move(reported)] { Q_EMIT finding(reported.first, reported.second); });
}

}  // namespace korvane
