#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

std::filesystem::path Folders::system(std::string_view absolute) const {
    std::filesystem::path result = root();
    // Strip the leading separators so that appending keeps the root.
    while (!absolute.empty() && absolute.front() == '/') absolute.remove_prefix(1);
    return absolute.empty() ? result : result / std::filesystem::path(absolute);
}

}  // namespace korvane::Platform
