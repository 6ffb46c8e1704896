// Watches the Downloads and Desktop folders for new files that can run code, waits until each
// has finished arriving (two equal sizes one re-check apart), and reports what the download
// analyzer makes of it. Also checks any file the user hands it.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardQueue.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/Inspector.hpp"

class QFileSystemWatcher;

namespace korvane {

class DownloadGuard : public QObject {
    Q_OBJECT
public:
    struct Settings {
        // Watched in this order; defaultFolders() unless a test names its own.
        std::vector<std::filesystem::path> folders = defaultFolders();
        Inspector::Tools tools;
        std::chrono::milliseconds eventDelay{800};     // from a folder event to its scan
        std::chrono::milliseconds recheckDelay{1500};  // from a scan to the re-check of growing files
        Platform::SystemLog* log = nullptr;            // Platform::systemLog() when not given
    };

    // The user's Downloads folder, then the Desktop; a folder the platform cannot name is left out.
    static std::vector<std::filesystem::path> defaultFolders();

    DownloadGuard();  // the platform's folders and tools, the usual delays
    explicit DownloadGuard(Settings settings, QObject* parent = nullptr);
    ~DownloadGuard() override;

    // Both return at once; the work runs in the guard's thread and is idempotent there.
    void start();
    void stop();
    // Whether the guard is started, once everything asked of it before has run (blocks on its
    // thread; never call from inside it).
    bool isRunning() const;
    // Checks one file whatever its kind; the finding is `manual` and always shown as a panel.
    void inspectNow(const std::filesystem::path& file);

    // What the guard compares between two scans: a bundle's ("….app", a folder) modification
    // time in whole seconds (0 when unreadable), any other file's size (-1 when unreadable).
    static std::int64_t sizeOf(const std::filesystem::path& item);

    // The finding and its presentation for a verdict on `file`.
    static std::pair<Finding, Presentation> findingFor(const std::filesystem::path& file, const Assessment& verdict,
                                                       bool manual);

    Q_SIGNAL void finding(korvane::Finding finding, korvane::Presentation presentation);

private:
    // All below runs in the queue's thread.
    void startInQueue();
    void stopInQueue();
    void watch(const std::filesystem::path& folder);
    void scheduleScan(const std::string& folder, std::chrono::milliseconds delay);
    void scan(const std::string& folder);
    void inspect(const std::filesystem::path& file, bool manual);
    // For a file whose extension is not watched: whether it is a program all the same (remembering
    // it as dealt with when it is not).
    bool isWatchedProgram(const std::filesystem::path& entry);

    const Settings settings_;
    Platform::SystemLog& log_;
    bool running_ = false;
    QFileSystemWatcher* watcher_ = nullptr;   // one per run; lives in the queue's thread
    std::set<std::string> known_;             // paths dealt with: present at start, inspected, or not watched
    std::map<std::string, std::int64_t> pendingSizes_;  // new files still arriving -> size at the last scan
    std::set<std::string> scheduled_;         // folders with a scan already scheduled
    GuardQueue queue_;  // last: its thread stops (running what was posted) before the state above goes
};

}  // namespace korvane
