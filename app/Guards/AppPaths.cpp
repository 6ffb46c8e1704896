#include "app/Guards/AppPaths.hpp"

#include <system_error>

#include "app/Platform/Platform.hpp"

namespace korvane {

std::filesystem::path AppPaths::support() {
    auto folder = Platform::folders().applicationSupport() / "Korvane";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace korvane
