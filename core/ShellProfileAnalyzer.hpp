// Grades the lines added to a shell start-up file (or the global git configuration).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

namespace korvane::ShellProfileAnalyzer {

// file is the name shown to the user, such as ".zshrc" or ".gitconfig". Blank lines and comments
// are ignored; nothing else left gives an empty assessment.
Assessment analyze(const std::vector<std::string>& addedLines, std::string_view file);

}  // namespace korvane::ShellProfileAnalyzer
