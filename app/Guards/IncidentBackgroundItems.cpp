/*
 * Chooses the stop command from the item's extension and gives it fifteen seconds, then moves the
 * file to the Trash whether or not that command ran or succeeded.
 */
#include "app/Guards/IncidentBackgroundItems.hpp"

#include <unistd.h>

#include <string>

#include "app/Platform/Platform.hpp"
#include "app/System/Shell.hpp"

namespace korvane::IncidentBackgroundItems {

void stopAndRemove(const std::filesystem::path& item) {
    const std::string extension = item.extension().string();
    // An item with any other extension, such as a .desktop entry, is only moved to the Trash.
    if (extension == ".service" || extension == ".timer")
        (void)Shell::run("/usr/bin/systemctl", {"--user", "disable", "--now", "--", item.filename().string()}, std::nullopt, 15);
    else if (extension == ".plist")
        (void)Shell::run("/bin/launchctl", {"bootout", "gui/" + std::to_string(getuid()), item.string()}, std::nullopt, 15);
    (void)Platform::workspace().moveToTrash(item);
}

}  // namespace korvane::IncidentBackgroundItems
