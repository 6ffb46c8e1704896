// The application's central object: the alert log and the routing of findings to the user.
// Everything here lives on the main thread; only writing the log runs in the background.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Model/Finding.hpp"
#include "app/Model/GuardHooks.hpp"
#include "app/UI/WarningModel.hpp"

namespace korvane {

namespace Platform {
class Workspace;
class Pasteboard;
}  // namespace Platform

class StateWriter;

class KorvaneStore : public QObject {
    Q_OBJECT

public:
    // Where findings go besides the log. The application uses standard(); tests record.
    struct Outlets {
        std::function<void(const WarningModel&)> showPanel;
        std::function<void(const std::string& title, const std::string& body)> notify;
        Platform::Workspace* workspace = nullptr;
        Platform::Pasteboard* pasteboard = nullptr;

        // The warning panel controller, Notifier::post and the platform's workspace and pasteboard.
        static Outlets standard();
    };

    // Loads "findings.json" from `supportFolder`; a missing or undecodable file gives an empty log
    // and stays untouched until the next write.
    KorvaneStore(std::filesystem::path supportFolder, Outlets outlets, QObject* parent = nullptr);
    // Waits for the log writes already requested.
    ~KorvaneStore() override;

    // The process's store, on the support folder, created on first use (main thread).
    static KorvaneStore& shared();

    // Newest first, at most 200.
    const std::vector<Finding>& findings() const { return findings_; }
    // Logs the finding and delivers it as `presentation` says.
    void report(Finding finding, Presentation presentation);
    // Marks the first finding with this id; no finding, no write.
    void acknowledge(const std::string& id);
    void acknowledgeAll();
    // Empties the log (the menu window's "Clear") and writes it.
    void clear();

    // Unacknowledged caution and danger findings.
    int unacknowledgedCount() const;
    bool unacknowledgedDanger() const;

    // The warning panel's content and buttons for a finding. Buttons reach this store weakly and
    // name the finding only by id: pressed after either is gone, they acknowledge nothing.
    WarningModel panelModel(const Finding& finding);

    // The guards that panel buttons act on; the store does not own them. Null = not present.
    void setPersistenceRemedy(PersistenceRemedy* remedy) { persistenceRemedy_ = remedy; }
    void setIntegrityRemedy(IntegrityRemedy* remedy) { integrityRemedy_ = remedy; }
    void setClipboardPreview(const ClipboardPreview* preview) { clipboardPreview_ = preview; }

    std::filesystem::path findingsFile() const { return findingsFile_; }
    // Blocks until the log writes requested so far are on disk.
    void waitForWrites();

Q_SIGNALS:
    // The list or an entry changed; views re-read findings() and the counts.
    void findingsChanged();

private:
    void persist();
    void changed();
    void appendPathActions(std::vector<WarningAction>& actions, const Finding& finding);

    std::filesystem::path findingsFile_;
    Outlets outlets_;
    std::vector<Finding> findings_;
    PersistenceRemedy* persistenceRemedy_ = nullptr;
    IntegrityRemedy* integrityRemedy_ = nullptr;
    const ClipboardPreview* clipboardPreview_ = nullptr;
    std::unique_ptr<StateWriter> writer_;
};

}  // namespace korvane
