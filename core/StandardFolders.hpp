// The folders in which ordinary tools keep programs although their names begin with a dot. On Linux
// the standard per-user folders are themselves dot-folders (~/.local/bin, ~/.config …), and the
// version managers and language tools install their programs below the home folder in folders of
// their own; none of these is "hidden" in the sense of a program tucked away on purpose.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace korvane::StandardFolders {

struct Folder {
    // Where the folder is: below the home folder ("~/.local/bin"), or an absolute path
    // ("/home/linuxbrew/.linuxbrew"). The folder and everything below it is standard, except a
    // dot-named folder further down.
    std::string_view path;
    std::string_view source;  // who puts programs there, and where that is documented
};

// The table, top to bottom.
std::span<const Folder> folders();

// The first component of `path` that makes it hidden: a component beginning with "." (neither "."
// nor "..") that is not part of a standard folder of the table. `home` is the user's home folder
// without a trailing slash; a path may also start with "~/" for it. Nothing when the path is not
// hidden.
std::optional<std::string_view> hiddenComponent(std::string_view path, std::string_view home);

inline bool isHidden(std::string_view path, std::string_view home) { return hiddenComponent(path, home).has_value(); }

}  // namespace korvane::StandardFolders
