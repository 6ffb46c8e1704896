// Where the application keeps its state.
#pragma once

#include <filesystem>

namespace korvane::AppPaths {

// The user's application-support folder plus "Korvane" ($XDG_DATA_HOME/Korvane on Linux),
// created with any missing parents on every access. A failure to create it is ignored: the file
// operation that follows fails and is handled where it happens.
// The folder is readable by its owner alone when created here.
std::filesystem::path support();

// Creates `folder` with any missing parents; the folder itself, when created here, is the owner's
// alone. Failures are ignored, like support()'s.
void createPrivateFolder(const std::filesystem::path& folder);

// At start: the support folder and every file directly in it are made the owner's alone, so state
// written by an older version with the default mode stops being readable by others. Symbolic
// links are left as they are.
void makeSupportPrivate();

}  // namespace korvane::AppPaths
