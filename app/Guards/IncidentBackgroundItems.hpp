// Stopping one of the user's own background items where no persistence monitor runs (the command
// line): the item is stopped and moved to the Trash at once.
#pragma once

#include <filesystem>

namespace korvane::IncidentBackgroundItems {

// "launchctl bootout" for a property list, "systemctl --user disable --now" for a unit, then the
// Trash; a failure of any step is ignored.
void stopAndRemove(const std::filesystem::path& item);

}  // namespace korvane::IncidentBackgroundItems
