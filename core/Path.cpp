#include "core/Path.hpp"

namespace korvane::Path {

namespace {

// The path without trailing slashes; a path of slashes only stays "/".
std::string_view withoutTrailingSlashes(std::string_view path) {
    const auto last = path.find_last_not_of('/');
    if (last == std::string_view::npos) return path.empty() ? path : path.substr(0, 1);
    return path.substr(0, last + 1);
}

// Offset of the extension's dot within the last component, or npos.
std::size_t extensionDot(std::string_view component) {
    const auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string_view lastComponent(std::string_view path) {
    const std::string_view trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") return trimmed;
    const auto slash = trimmed.rfind('/');
    return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string_view extension(std::string_view path) {
    const std::string_view component = lastComponent(path);
    const auto dot = extensionDot(component);
    return dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
}

std::string_view deletingExtension(std::string_view path) {
    const std::string_view trimmed = withoutTrailingSlashes(path);
    const std::string_view component = lastComponent(trimmed);
    const auto dot = extensionDot(component);
    if (dot == std::string_view::npos) return trimmed;
    return trimmed.substr(0, trimmed.size() - component.size() + dot);
}

}  // namespace korvane::Path
