// Linear-time answers to "does this pattern match anywhere" for patterns of the shape
// `first <gap> second`, which a backtracking engine answers in quadratic time on long texts
// (every match of `first` re-scans the rest of its line). The parts are still ICU patterns run
// over one prepared text; only the gap between them is handled here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

namespace korvane::PatternScan {

// Same answer as `first[^stops]*second`. Exact when matches of `first` never overlap one
// another and each has a single possible end (true of word and literal alternatives).
bool followedBy(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second, std::u16string_view stops);

// Start positions (UTF-16 indices, ascending) of the matches of `first` after which `second`
// follows with none of `stops` in between: where `first[^stops]*second` can start.
std::vector<std::int32_t> startsFollowedBy(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second,
                                           std::u16string_view stops);

// Same answer as `first[^stops]*S` where S matches exactly at the given ascending positions.
bool followedByAt(const Rx::Subject& text, const Rx::Regex& first, const std::vector<std::int32_t>& secondStarts,
                  std::u16string_view stops);

// Same answer as `first[\s\S]{0,maxGap}second`: at most maxGap code points in between.
bool followedWithin(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second, std::size_t maxGap);

// Same answer as `[set]{length,}` compiled with or without the case-insensitive option.
// `set` is an ICU set pattern such as "[A-Za-z0-9+/]".
bool hasRun(const Rx::Subject& text, std::u16string_view set, bool caseInsensitive, std::size_t length);

}  // namespace korvane::PatternScan
