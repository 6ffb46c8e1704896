#include "app/Model/KorvaneStore.hpp"

#include <algorithm>

#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"
#include "app/Platform/Platform.hpp"
#include "core/Json.hpp"

namespace korvane {

namespace {
KorvaneStore* gShared = nullptr;
}

KorvaneStore::KorvaneStore(std::filesystem::path supportFolder, Settings& settings, Outlets outlets, QObject* parent)
    : QObject(parent),
      findingsFile_(std::move(supportFolder) / FindingLog::kFileName),
      settings_(settings),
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
    if (outlets_.loginItem) launchAtLogin_ = outlets_.loginItem->isEnabled();
    if (outlets_.setNotificationsEnabled) outlets_.setNotificationsEnabled(settings_.value(Settings::Key::notificationsOn));
    connect(&settings_, &Settings::changed, this, &KorvaneStore::settingChanged);
}

KorvaneStore::~KorvaneStore() {  // the writer finishes its queue before it stops
    if (gShared == this) gShared = nullptr;
}

KorvaneStore& KorvaneStore::shared() {
    Q_ASSERT(gShared);
    return *gShared;
}

bool KorvaneStore::hasShared() { return gShared != nullptr; }
void KorvaneStore::setShared(KorvaneStore* store) { gShared = store; }

// ---------------------------------------------------------------------------------------------
// Settings and the guards' lifecycle

void KorvaneStore::start() {
    if (started_) return;
    started_ = true;
    using Key = Settings::Key;
    for (const Key key : {Key::linkCheckOn, Key::autoClearSecrets, Key::addressGuardOn, Key::copyHijackCheckOn,
                          Key::unknownAddressNoticeOn})
        applyClipboardSwitch(key, settings_.value(key));
    if (guards_.startFeed) guards_.startFeed();
    applyGuards();
    Q_EMIT settingsChanged();
}

int KorvaneStore::activeGuardCount() const {
    int count = 0;
    for (const auto key : Settings::kGuardKeys) count += settings_.value(key) ? 1 : 0;
    return count;
}

int KorvaneStore::runningGuardCount() const {
    if (!started_) return 0;
    const std::pair<Settings::Key, const GuardSwitch*> guards[] = {
        {Settings::Key::downloadGuardOn, guards_.download}, {Settings::Key::clipboardGuardOn, guards_.clipboard},
        {Settings::Key::persistenceOn, guards_.persistence}, {Settings::Key::integrityOn, guards_.integrity},
        {Settings::Key::promptWatchOn, guards_.prompt},
    };
    int count = 0;
    for (const auto& [key, guard] : guards) count += (guard ? guard->isRunning() : settings_.value(key)) ? 1 : 0;
    return count;
}

void KorvaneStore::settingChanged(Settings::Key key, bool value) {
    using Key = Settings::Key;
    if (Settings::isGuardKey(key)) {
        applyGuards();
    } else if (key == Key::notificationsOn) {
        if (outlets_.setNotificationsEnabled) outlets_.setNotificationsEnabled(value);
    } else {
        applyClipboardSwitch(key, value);
    }
    Q_EMIT settingsChanged();
}

void KorvaneStore::applyClipboardSwitch(Settings::Key key, bool value) {
    ClipboardSwitches* clipboard = guards_.clipboardSwitches;
    if (!clipboard) return;
    using Key = Settings::Key;
    switch (key) {
    case Key::linkCheckOn: clipboard->setLinkCheckEnabled(value); break;
    case Key::autoClearSecrets: clipboard->setAutoClearSecrets(value); break;
    case Key::addressGuardOn: clipboard->setAddressGuardEnabled(value); break;
    case Key::copyHijackCheckOn: clipboard->setCopyHijackCheckEnabled(value); break;
    case Key::unknownAddressNoticeOn: clipboard->setUnknownAddressNoticeEnabled(value); break;
    default: break;
    }
}

void KorvaneStore::applyGuards() {
    // Settings changed before start() take effect there. Every guard hears start or stop on every
    // application, whether or not its own switch changed.
    if (!started_) return;
    using Key = Settings::Key;
    const std::pair<Key, GuardSwitch*> order[] = {
        {Key::downloadGuardOn, guards_.download},   {Key::clipboardGuardOn, guards_.clipboard},
        {Key::persistenceOn, guards_.persistence}, {Key::integrityOn, guards_.integrity},
        {Key::promptWatchOn, guards_.prompt},
    };
    for (const auto& [key, guard] : order) {
        if (!guard) continue;
        if (settings_.value(key))
            guard->start();
        else
            guard->stop();
    }
}

void KorvaneStore::setLaunchAtLogin(bool enabled) {
    if (!outlets_.loginItem) return;
    std::string error;
    if (!outlets_.loginItem->setEnabled(enabled, error) && outlets_.log)
        outlets_.log->write("launch at login failed: " + error);
    const bool now = outlets_.loginItem->isEnabled();
    if (now == launchAtLogin_) return;
    launchAtLogin_ = now;
    Q_EMIT settingsChanged();
}

// ---------------------------------------------------------------------------------------------
// The alert log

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
