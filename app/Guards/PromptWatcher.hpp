// Watches the process list for scripts that draw password dialogs: script interpreters and dialog
// tools whose command line shows a dialog or that run from a folder where malware is dropped. Each
// such process is reported once while it lives; the watcher never touches the process.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardQueue.hpp"
#include "app/Platform/Platform.hpp"

class QTimer;

namespace korvane {

class PromptWatcher : public QObject {
    Q_OBJECT
public:
    using Process = Platform::ProcessList::Process;

    struct Settings {
        // The first poll this long after start, then one every interval.
        std::chrono::milliseconds firstDelay{2000};
        std::chrono::milliseconds interval{1000};
        // The process list; the platform's by default.
        std::function<std::vector<Process>()> listProcesses;
        // Fills in a candidate's whole arguments and working folder; the platform's by default.
        std::function<void(Process&)> describe;
        // The user's home folder, for the standard folders under it; the platform's by default.
        std::optional<std::string> home;
    };

    PromptWatcher();
    explicit PromptWatcher(Settings settings);
    ~PromptWatcher() override;

    // Both return at once; idempotent.
    void start();
    void stop();

    // Runs one poll now, as the timer does, and returns when it is done. Does nothing while the
    // watcher is stopped.
    void pollNow();

    // The finding (and how to present it) for one process of `all`, or nothing when the process is
    // no script dialog worth reporting. Pure: `reported` is not consulted.
    static std::optional<std::pair<Finding, Presentation>> assess(const Process& process,
                                                                  const std::vector<Process>& all,
                                                                  std::string_view home = {});
    // True for the processes assess looks at: script interpreters and dialog tools.
    static bool isCandidate(const Process& process);

Q_SIGNALS:
    void finding(korvane::Finding finding, korvane::Presentation presentation);

private:
    void poll();

    Settings settings_;
    // Touched only in the queue.
    QTimer* timer_ = nullptr;
    std::unordered_set<std::int32_t> reported_;
    bool running_ = false;
    // Last, so that it is destroyed first: its thread ends before the state it works on goes.
    GuardQueue queue_;
};

}  // namespace korvane
