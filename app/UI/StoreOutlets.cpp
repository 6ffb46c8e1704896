/*
 * Fills the store's outlets from process-wide objects: panel display and notifications go to the
 * shared UI classes, and the platform outlets are pointers to objects Platform returns by
 * reference.
 */
#include "app/UI/StoreOutlets.hpp"

#include "app/Platform/Platform.hpp"
#include "app/UI/Notifier.hpp"
#include "app/UI/WarningPanelController.hpp"

namespace korvane {

KorvaneStore::Outlets standardOutlets() {
    KorvaneStore::Outlets outlets;
    outlets.showPanel = [](const WarningModel& model) { WarningPanelController::shared().show(model); };
    outlets.notify = [](const std::string& title, const std::string& body) { Notifier::post(title, body); };
    // This sets a class-wide flag on Notifier rather than per-store state.
    outlets.setNotificationsEnabled = [](bool on) { Notifier::enabled = on; };
    outlets.workspace = &Platform::workspace();
    outlets.pasteboard = &Platform::pasteboard();
    outlets.loginItem = &Platform::loginItem();
    outlets.log = &Platform::systemLog();
    return outlets;
}

}  // namespace korvane
