/*
 * Resolves the support folder, creating it owner-only when missing, and at start tightens the
 * permissions of that folder and of the regular files directly in it; every failure is ignored.
 */
#include "app/Guards/AppPaths.hpp"

#include <system_error>

#include "app/Platform/Platform.hpp"

namespace korvane {

std::filesystem::path AppPaths::support() {
    auto folder = Platform::folders().applicationSupport() / "Korvane";
    createPrivateFolder(folder);
    return folder;
}

void AppPaths::createPrivateFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // An existing folder returns here untouched, so its mode is changed only by
    // makeSupportPrivate.
    if (std::filesystem::is_directory(folder, ignored)) return;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Restricted while still empty, before any state is written into it.
    if (std::filesystem::create_directory(folder, ignored))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
}

void AppPaths::makeSupportPrivate() {
    namespace fs = std::filesystem;
    const fs::path folder = support();
    std::error_code ignored;
    // A symlinked support folder is skipped entirely, so no permissions are applied through the
    // link.
    if (fs::is_symlink(folder, ignored)) return;
    fs::permissions(folder, fs::perms::owner_all, ignored);
    std::error_code error;
    // Iteration stops at the first error, leaving any remaining files with their mode.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code skip;
        if (it->is_symlink(skip) || !it->is_regular_file(skip)) continue;
        fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write, skip);
    }
}

}  // namespace korvane
