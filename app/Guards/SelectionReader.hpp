// The text the user has selected in the frontmost web browser, read through the accessibility
// interface, so the clipboard guard can tell when what reached the clipboard is not what was
// selected.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/Platform/Platform.hpp"

namespace korvane::SelectionReader {

using Application = Platform::Accessibility::Application;

// The applications treated as web browsers.
inline constexpr std::array<std::string_view, 12> browserBundleIDs{
    "com.apple.Safari",    "com.apple.SafariTechnologyPreview", "com.google.Chrome",
    "com.google.Chrome.canary", "com.brave.Browser",            "com.microsoft.edgemac",
    "company.thebrowser.Browser", "org.mozilla.firefox",        "com.vivaldi.Vivaldi",
    "com.operasoftware.Opera", "org.chromium.Chromium",         "app.zen-browser.zen"};

// A selection longer than this is cut; at most this many children of an element are read.
inline constexpr std::size_t kSelectionLimit = 4096;
inline constexpr std::size_t kChildLimit = 20;

bool isBrowser(std::string_view bundleIdentifier);

// The frontmost application when it is one of the browsers above.
std::optional<Application> frontmostBrowser(Platform::Accessibility& accessibility = Platform::accessibility());
// Its selected text, cut to kSelectionLimit characters; nothing without the accessibility
// permission, when the reads fail or when nothing is selected.
std::optional<std::string> selectedText(const Application& application,
                                        Platform::Accessibility& accessibility = Platform::accessibility());
// Opens the system's accessibility page so the user can grant the permission.
void openSystemSettings(Platform::Accessibility& accessibility = Platform::accessibility());

}  // namespace korvane::SelectionReader
