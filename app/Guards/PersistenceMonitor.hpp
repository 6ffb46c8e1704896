// Watches the places from which software starts itself: launch-agent and launch-daemon folders,
// the Linux desktop's autostart entries and systemd user units, the shell start-up files and the
// global git hooks folder. Keeps a baseline of what it has seen ("launch-baseline.json") and
// reports what is new or changed, graded by the persistence analyzers.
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

#include "app/Guards/Finding.hpp"
#include "app/Guards/GuardHooks.hpp"
#include "app/Guards/GuardQueue.hpp"
#include "app/System/Inspector.hpp"
#include "core/LaunchItemFacts.hpp"

class QFileSystemWatcher;
class QTimer;

namespace korvane {

class PersistenceMonitor : public QObject, public PersistenceRemedy {
    Q_OBJECT
public:
    // The start-up files, relative to the home folder, in the order they are checked.
    static constexpr std::array<std::string_view, 10> profileFiles{
        ".zshrc",   ".zprofile", ".zshenv", ".zlogin",   ".bashrc", ".bash_profile",
        ".profile", ".config/fish/config.fish", ".gitconfig", ".hushlogin"};

    // Everything the monitor looks at, for a given home folder (system folders below the
    // platform's root).
    struct Locations {
        // Launch property lists ("*.plist"): the user's launch agents, then the system's agents
        // and daemons.
        std::vector<std::filesystem::path> launchFolders;
        // XDG autostart entries ("*.desktop").
        std::filesystem::path autostartFolder;
        // systemd user units ("*.service", "*.timer").
        std::filesystem::path systemdUserFolder;
        // The start-up files of profileFiles, as absolute paths.
        std::vector<std::filesystem::path> profileFiles;
    };
    static Locations locations(const std::filesystem::path& home);

    // The file holding one background item: a launch property list, an autostart entry or a
    // systemd user unit.
    static bool isItemFile(const std::filesystem::path& file);

    struct Settings {
        std::filesystem::path home;        // the platform's home folder when empty
        std::filesystem::path stateFile;   // "launch-baseline.json" in the support folder when empty
        Inspector::Tools tools;
        std::string launchctl = "/bin/launchctl";
        std::string systemctl = "/usr/bin/systemctl";  // stops systemd user units
        std::chrono::milliseconds pollInterval{30000};
        std::chrono::milliseconds eventDelay{1000};  // from a folder event to its pass
        // The platform's Trash when not given.
        std::function<bool(const std::filesystem::path&)> moveToTrash;
    };

    PersistenceMonitor();  // the platform's folders and tools, the usual delays
    explicit PersistenceMonitor(Settings settings, QObject* parent = nullptr);
    ~PersistenceMonitor() override;

    // All of these return at once; the work runs in the monitor's thread.
    void start();
    void stop();
    void trust(const std::string& path) override;
    void untrust(const std::string& path);
    void resetBaseline();
    // Stops the item (launchctl bootout for a property list, where there is one; systemctl --user
    // disable --now for a systemd unit), moves its file to the Trash and
    // reports "Background item removed" whether or not either step succeeded.
    void stopAndRemove(const std::string& path) override;

    // Blocks until the monitor's thread answers; never call from inside it.
    std::vector<std::string> trustedPaths() const;

    // The facts of one background item's file: a launch property list through the inspector,
    // an autostart entry or systemd unit through its reader (the program looked up in the usual
    // program folders when not given as a path; no code signature, which these systems do not
    // have). A unit counts as starting at login when it is enabled (linked into a ".wants" folder).
    static LaunchItemFacts facts(const std::filesystem::path& file, const std::filesystem::path& home,
                                 const Inspector::Tools& tools = {});

    // The state file's record.
    struct State {
        std::map<std::string, std::string> baseline;         // item file -> SHA-256 when last seen
        std::map<std::string, std::string> trusted;          // item file -> SHA-256 when trusted
        std::map<std::string, std::string> profileContents;  // start-up file -> text; "hooks:"+folder -> names
        bool operator==(const State&) const = default;
    };
    static std::string encode(const State& state);
    // Nothing when the bytes are not a valid state ("baseline" and "trusted" are required).
    static std::optional<State> decode(std::string_view bytes);

    // The lines of `now` that do not occur among the lines of `before`, in order and repeated.
    static std::vector<std::string> addedLines(std::string_view before, std::string_view now);

    Q_SIGNAL void finding(korvane::Finding finding, korvane::Presentation presentation);

private:
    // All below runs in the monitor's thread.
    void loadState();
    void startInQueue();
    void stopInQueue();
    void rescan(bool firstRun);
    void checkProfiles(bool firstRun);
    void checkHooks();
    void writeState();
    void report(Finding finding, Presentation presentation);

    const Settings settings_;
    const std::filesystem::path home_;
    const std::filesystem::path stateFile_;
    const Locations locations_;
    bool running_ = false;
    State state_;
    bool hasBaseline_ = false;  // a saved baseline was loaded, or a first pass has made one
    std::string written_;  // the bytes last written, so an unchanged state is not written again
    QFileSystemWatcher* itemWatcher_ = nullptr;
    QFileSystemWatcher* profileWatcher_ = nullptr;
    QTimer* timer_ = nullptr;
    GuardQueue queue_;  // last: its thread ends before the state above goes
};

}  // namespace korvane
