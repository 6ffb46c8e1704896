// The incident check: what the user runs after "I think this computer is infected". It gathers
// evidence from nine places in one pass (background items, known malware drop locations, wallet
// app integrity, suspicious processes, established connections, recent shell commands, shell
// start-up files, recent files in temporary folders, apps with powerful permissions), optionally
// stops the user's own dangerous background items, writes a Markdown report with a recovery
// checklist and returns graded items for the incident window.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Guards/Finding.hpp"
#include "app/Platform/Platform.hpp"
#include "core/Core.hpp"
#include "core/Date.hpp"
#include "core/LaunchItemFacts.hpp"


namespace korvane {

class IncidentResponder : public QObject {
    Q_OBJECT

public:
    struct Item {
        std::string id;     // a fresh UUID per item
        Severity severity;  // caution or danger
        std::string title;
        std::string detail;
        std::optional<std::string> path;
    };

    struct Result {
        std::vector<Item> items;                // in the order of the report's sections
        std::string reportPath;                 // written, or attempted
        bool reportSaved = false;               // the report is at reportPath
        std::vector<std::string> stoppedItems;  // file names of the items stopped
        double duration = 0;                    // seconds the collection took
        int dangerCount() const;
    };

    // One watched wallet or trading app as the integrity monitor sees it now.
    struct AppStatus {
        std::string name;
        std::string path;
        bool tampered = false;
    };

    // A folder of background items and the file name extensions that are items in it.
    struct LaunchFolder {
        std::filesystem::path path;
        std::vector<std::string> extensions;
    };

    // Where the collection looks, what it runs and whom it asks. standardSources() fills it for
    // this computer; tests point it at a temporary home and root.
    struct Sources {
        std::filesystem::path home;
        std::filesystem::path root = "/";   // absolute system locations are taken below it
        std::filesystem::path temporary;    // the user's temporary folder
        std::filesystem::path reportFolder; // the Desktop, else home
        std::string computerName;           // empty: "this Mac" in the system's words
        std::string systemName;             // the operating system's name and version
        std::vector<LaunchFolder> launchFolders;
        std::vector<std::filesystem::path> profileFiles;
        std::function<LaunchItemFacts(const std::filesystem::path&)> facts;
        std::function<std::vector<AppStatus>()> integrity;              // none: no watched apps
        std::function<void(const std::filesystem::path&)> stopAndRemove;  // none: nothing stopped
        std::string ps = "/bin/ps";
        std::string lsof = "/usr/sbin/lsof";
        std::string sqlite3 = "/usr/bin/sqlite3";
        double psTimeout = 10;
        double lsofTimeout = 20;
        double sqliteTimeout = 10;
        std::function<Date()> now = currentDate;
        // Told the name of each section as its collection starts (the command line prints it).
        std::function<void(const std::string&)> progress;
        // Where a report that could not be written is logged; the system log when none.
        Platform::SystemLog* log = nullptr;
    };

    // The sources of this computer: the platform's folders, tools and names, the background
    // items of the launch folders and the user's autostart entries and systemd units. The
    // integrity and stopping hooks are left to the caller.
    static Sources standardSources();

    // The whole collection; blocks while the tools run. Writes the report.
    static Result collect(bool stopSuspicious, const Sources& sources);
    // The report's lines, built by collect, for callers that only want them.
    static std::string reportText(const std::vector<std::string>& lines);
    // Local time as "yyyy-MM-dd-HHmm", the date part of the report's name.
    static std::string fileDate(Date date = currentDate());
    // The ten steps of recovery, in this system's words.
    static std::vector<std::string> checklist();
    // The finding that sums up a result, reported silently.
    static Finding summary(const Result& result);

    using SourcesProvider = std::function<Sources()>;
    using SummaryCallback = std::function<void(Finding, Presentation)>;
    // `sources` is asked on the main thread at every run; `onSummary` gets the summary finding.
    IncidentResponder(SourcesProvider sources, SummaryCallback onSummary, QObject* parent = nullptr);
    // Waits for a running collection to end.
    ~IncidentResponder() override;

    // Starts a check on a worker thread unless one is running. Main thread.
    void run(bool stopSuspicious);
    bool isRunning() const { return running_; }
    const std::string& progressText() const { return progressText_; }
    const std::optional<Result>& result() const { return result_; }

Q_SIGNALS:
    // isRunning, progressText or result changed.
    void changed();

private:
    void finish();

    SourcesProvider sources_;
    SummaryCallback onSummary_;
    bool running_ = false;
    std::string progressText_;
    std::optional<Result> result_;
    std::thread worker_;
    std::shared_ptr<std::optional<Result>> pending_;  // written by the worker, read after it ends
};

}  // namespace korvane
