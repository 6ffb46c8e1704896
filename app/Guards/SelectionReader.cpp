/*
 * Reads the user's selection in the frontmost browser. frontmostBrowser keeps the frontmost
 * application only when its bundle identifier is on the fixed list. selectedText then reads that
 * application's selection through the same accessibility object, visiting at most kChildLimit
 * children and returning at most kSelectionLimit of the text.
 */
#include "app/Guards/SelectionReader.hpp"

#include <algorithm>

#include "core/Core.hpp"

namespace korvane {

bool SelectionReader::isBrowser(std::string_view bundleIdentifier) {
    // An exact, case-sensitive match: an identifier that differs from the list only in letter case
    // is not a browser.
    return std::find(browserBundleIDs.begin(), browserBundleIDs.end(), bundleIdentifier) != browserBundleIDs.end();
}

std::optional<SelectionReader::Application> SelectionReader::frontmostBrowser(Platform::Accessibility& accessibility) {
    auto front = accessibility.frontmostApplication();
    if (!front || front->bundleIdentifier.empty() || !isBrowser(front->bundleIdentifier)) return std::nullopt;
    return front;
}

std::optional<std::string> SelectionReader::selectedText(const Application& application,
                                                         Platform::Accessibility& accessibility) {
    // Without the permission nothing is read at all; openSystemSettings is how the user grants it.
    if (!accessibility.isTrusted()) return std::nullopt;
    auto text = accessibility.selectedText(application.processIdentifier, kChildLimit);
    // An empty selection counts as none, so callers never get an empty string.
    if (!text || text->empty()) return std::nullopt;
    return std::string(Text::prefix(*text, kSelectionLimit));
}

void SelectionReader::openSystemSettings(Platform::Accessibility& accessibility) { accessibility.openSettings(); }

}  // namespace korvane
