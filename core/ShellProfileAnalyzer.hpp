// Grades the lines added to a shell start-up file (or the global git configuration).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

namespace korvane::ShellProfileAnalyzer {

// file is the name shown to the user, such as ".zshrc" or ".gitconfig". Blank lines and comments
// are ignored; nothing else left gives an empty assessment.
// The added text names a temporary or hidden place, or a tool that fetches or hides what runs:
// the same answer as the case-insensitive pattern
// `(/tmp/|/var/folders/|/Library/Caches/|\.hidden|/\.[a-z0-9_-]+/.*\.(sh|py|scpt)|nohup|osascript|curl |wget |base64|\$\(curl|eval )`,
// in time linear in the text.
bool isSuspicious(std::string_view text);
// The part of it that needs a script in a hidden folder: `/\.[a-z0-9_-]+/.*\.(sh|py|scpt)`.
bool hiddenFolderScript(const Rx::Subject& text);

Assessment analyze(const std::vector<std::string>& addedLines, std::string_view file);

}  // namespace korvane::ShellProfileAnalyzer
