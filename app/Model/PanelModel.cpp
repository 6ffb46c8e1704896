// KorvaneStore::panelModel: the warning panel's content and its buttons, chosen by the finding's
// source, path and severity. Every handler reaches the store weakly and acts on the finding's id.
#include <filesystem>
#include <system_error>

#include "app/Model/KorvaneStore.hpp"
#include "app/Platform/Platform.hpp"

namespace korvane {

namespace {

using Role = WarningAction::Role;

// The integrity monitor's findings about an installed program that is not an app bundle (Linux
// installs are keyed by the program they start).
bool isInstalledAppChange(const Finding& finding) {
    return Text::startsWith(finding.title, "Wallet app tampered with: ") ||
           Text::startsWith(finding.title, "Wallet app changed: ");
}

bool existsAt(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

WarningModel KorvaneStore::panelModel(const Finding& finding) {
    WarningModel model;
    model.severity = finding.severity;
    model.title = finding.title;
    model.subtitle = finding.subtitle;
    model.signals = finding.signals;
    if (finding.source == FindingSource::clipboard && clipboardPreview_) model.preview = clipboardPreview_->lastPreview();
    model.findingID = finding.id;

    appendPathActions(model.actions, finding);
    if (finding.source == FindingSource::clipboard) {
        model.actions.emplace_back("Clear clipboard", Role::primary, [store = QPointer(this), id = finding.id] {
            if (!store) return;
            // Through the guard when there is one: a clipboard manager that keeps a history is
            // told to forget the text, and one that puts it back is caught and named.
            if (store->clipboardRemedy_) store->clipboardRemedy_->clearSecret();
            else if (store->outlets_.pasteboard) store->outlets_.pasteboard->clear();
            store->acknowledge(id);
        });
    }
    return model;
}

void KorvaneStore::appendPathActions(std::vector<WarningAction>& actions, const Finding& finding) {
    if (!finding.path) return;
    const std::string& path = *finding.path;
    const QPointer<KorvaneStore> store(this);
    const std::string id = finding.id;

    auto trashButton = [&](const char* label) {
        actions.emplace_back(label, Role::primary, [store, id, path] {
            if (!store) return;
            // Acknowledging a file that is still there would tell the user the danger is gone: a
            // failed move leaves the finding unread and says so.
            if (store->outlets_.workspace && !store->outlets_.workspace->moveToTrash(path)) {
                if (store->outlets_.notify)
                    store->outlets_.notify("Could not move to the Trash",
                                           std::filesystem::path(path).filename().string() +
                                               " is still there. Move it to the Trash yourself.");
                return;
            }
            store->acknowledge(id);
        });
    };
    auto showButton = [&] {
        actions.emplace_back("Show in Finder", Role::secondary, [store, path] {
            if (store && store->outlets_.workspace) store->outlets_.workspace->reveal(path);
        });
    };
    // A button that asks a guard to act, then acknowledges; without the guard it only acknowledges.
    auto guardButton = [&](const char* label, Role role, auto act) {
        actions.emplace_back(label, role, [store, id, path, act] {
            if (!store) return;
            act(*store, path);
            store->acknowledge(id);
        });
    };

    switch (finding.source) {
    case FindingSource::download:
    case FindingSource::manual:
        if (finding.severity == Severity::danger && existsAt(path)) trashButton("Move to Trash");
        showButton();
        break;
    case FindingSource::persistence:
        if (Text::endsWith(path, ".app") || isInstalledAppChange(finding)) {
            // A bundle's change asks only when it is tampering; an installed program's change also
            // when no record could vouch for it (caution).
            if (finding.severity == Severity::danger ||
                (finding.severity == Severity::caution && isInstalledAppChange(finding))) {
                // A program a package installed is the package's to remove, not a file to trash.
                if (Text::endsWith(path, ".app") || Text::endsWith(Text::lowercased(path), ".appimage"))
                    trashButton("Move app to Trash");
                guardButton("I updated it myself", Role::secondary, [](KorvaneStore& s, const std::string& p) {
                    if (s.integrityRemedy_) s.integrityRemedy_->acceptCurrent(p);
                });
            }
            showButton();
        } else if (Text::endsWith(path, ".plist")) {
            const std::string home = Platform::folders().home().string();
            // Under the home folder: the folder itself followed by "/", not any path that merely
            // starts with the same letters ("/home/al" is not above "/home/alice").
            if (Text::startsWith(path, home + "/") && finding.severity != Severity::info) {
                guardButton("Stop and remove", Role::primary, [](KorvaneStore& s, const std::string& p) {
                    if (s.persistenceRemedy_) s.persistenceRemedy_->stopAndRemove(p);
                });
            }
            showButton();
            guardButton("I trust this", Role::secondary, [](KorvaneStore& s, const std::string& p) {
                if (s.persistenceRemedy_) s.persistenceRemedy_->trust(p);
            });
        } else {
            showButton();
        }
        break;
    case FindingSource::scan:
        showButton();
        break;
    case FindingSource::clipboard:
    case FindingSource::link:
        break;
    }
}

}  // namespace korvane
