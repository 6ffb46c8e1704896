#include "app/Model/KorvaneStore.hpp"

#include <algorithm>

#include "app/Model/AppPaths.hpp"
#include "app/Model/StateFile.hpp"
#include "app/Platform/Platform.hpp"
#include "app/UI/Notifier.hpp"
#include "app/UI/WarningPanelController.hpp"
#include "core/Json.hpp"

namespace korvane {

KorvaneStore::Outlets KorvaneStore::Outlets::standard() {
    Outlets outlets;
    outlets.showPanel = [](const WarningModel& model) { WarningPanelController::shared().show(model); };
    outlets.notify = [](const std::string& title, const std::string& body) { Notifier::post(title, body); };
    outlets.workspace = &Platform::workspace();
    outlets.pasteboard = &Platform::pasteboard();
    return outlets;
}

KorvaneStore::KorvaneStore(std::filesystem::path supportFolder, Outlets outlets, QObject* parent)
    : QObject(parent),
      findingsFile_(std::move(supportFolder) / FindingLog::kFileName),
      outlets_(std::move(outlets)),
      writer_(std::make_unique<StateWriter>()) {
    StateFile::removeLeftovers(findingsFile_);
    if (const auto bytes = StateFile::read(findingsFile_)) {
        try {
            findings_ = FindingLog::decode(*bytes);
        } catch (const DecodeError&) {
            findings_.clear();  // unreadable: start empty, the next write replaces the file
        }
    }
}

KorvaneStore::~KorvaneStore() = default;  // the writer finishes its queue before it stops

KorvaneStore& KorvaneStore::shared() {
    static KorvaneStore instance(AppPaths::support(), Outlets::standard());
    return instance;
}

void KorvaneStore::report(Finding finding, Presentation presentation) {
    if (finding.severity == Severity::info) finding.acknowledged = true;
    findings_.insert(findings_.begin(), finding);
    if (findings_.size() > FindingLog::kCapacity) findings_.erase(findings_.begin() + FindingLog::kCapacity, findings_.end());
    changed();

    if (presentation == Presentation::panel && outlets_.showPanel) outlets_.showPanel(panelModel(finding));
    if (presentation != Presentation::silent && outlets_.notify) outlets_.notify(finding.title, finding.subtitle);
}

void KorvaneStore::acknowledge(const std::string& id) {
    const auto it = std::find_if(findings_.begin(), findings_.end(), [&](const Finding& f) { return f.id == id; });
    if (it == findings_.end()) return;
    it->acknowledged = true;
    changed();
}

void KorvaneStore::acknowledgeAll() {
    for (auto& f : findings_) f.acknowledged = true;
    changed();
}

void KorvaneStore::clear() {
    findings_.clear();
    changed();
}

int KorvaneStore::unacknowledgedCount() const {
    return static_cast<int>(std::count_if(findings_.begin(), findings_.end(), [](const Finding& f) {
        return !f.acknowledged && f.severity >= Severity::caution;
    }));
}

bool KorvaneStore::unacknowledgedDanger() const {
    return std::any_of(findings_.begin(), findings_.end(),
                       [](const Finding& f) { return !f.acknowledged && f.severity == Severity::danger; });
}

void KorvaneStore::waitForWrites() { writer_->waitUntilIdle(); }

void KorvaneStore::changed() {
    persist();
    Q_EMIT findingsChanged();
}

void KorvaneStore::persist() {
    // The snapshot is taken here, on the main thread; encoding and writing happen in the background.
    writer_->write(findingsFile_, [snapshot = findings_] { return FindingLog::encode(snapshot); });
}

}  // namespace korvane
