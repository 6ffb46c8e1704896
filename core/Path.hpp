// Path text rules of the platform (no file is touched): last component and extension.
#pragma once

#include <string_view>

namespace korvane::Path {

// The last component, trailing slashes ignored: "/a/b/" -> "b", "/" -> "/", "" -> "".
std::string_view lastComponent(std::string_view path);
// The text after the last "." of the last component; empty when there is no "." or the only
// place for one is the leading character of the name (".zshrc").
std::string_view extension(std::string_view path);
// The path (trailing slashes dropped) without "." and the extension of its last component.
std::string_view deletingExtension(std::string_view path);

}  // namespace korvane::Path
