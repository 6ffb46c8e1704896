// Where the application keeps its state.
#pragma once

#include <filesystem>

namespace korvane::AppPaths {

// The user's application-support folder plus "Korvane" ($XDG_DATA_HOME/Korvane on Linux),
// created with any missing parents on every access. A failure to create it is ignored: the file
// operation that follows fails and is handled where it happens.
std::filesystem::path support();

}  // namespace korvane::AppPaths
