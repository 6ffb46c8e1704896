// Property lists (XML or binary) read into the core's PlistValue through libplist.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/PlistValue.hpp"

namespace korvane::PropertyList {

// Limits on what is decoded. The parser underneath recurses once per level of nesting and reads a
// shared binary object once for every reference to it, so both are checked before it runs.
inline constexpr std::size_t maxBytes = 64u << 20;   // larger input is refused unread
inline constexpr std::size_t maxDepth = 512;         // arrays and dictionaries inside each other
inline constexpr std::size_t maxObjects = 1u << 20;  // values once every binary reference is followed

// The value of an XML or binary property list. Nothing for anything else: other formats, damaged
// or truncated data, nesting deeper than maxDepth, more values than maxObjects allows, cycles between
// binary objects, or input larger than maxBytes. Texts (values and keys) with invalid UTF-8 get
// U+FFFD in place of the bad bytes; a key repeated in a dictionary keeps its first value. Never
// throws; safe from any thread.
std::optional<PlistValue> decode(std::string_view bytes);

// The property list in a file (symbolic links followed); nothing when it is not a regular file
// (a FIFO or device is refused without waiting on it), cannot be read or does not decode.
std::optional<PlistValue> read(const std::filesystem::path& file);

}  // namespace korvane::PropertyList
