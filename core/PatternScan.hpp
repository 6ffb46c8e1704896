// Linear-time answers to "does this pattern match anywhere" for patterns of the shape
// `first <gap> second`, which a backtracking engine answers in quadratic time on long texts
// (every match of `first` re-scans the rest of its line). The parts are still ICU patterns run
// over one prepared text; only the gap between them is handled here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Core.hpp"

U_NAMESPACE_BEGIN
class UnicodeSet;
U_NAMESPACE_END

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

// A character class of a pattern, compiled once: `[A-Za-z0-9+/]` with the case-insensitive
// option also holds the long s and the Kelvin sign, as the regular-expression compiler makes it.
class CharacterClass {
public:
    CharacterClass(std::u16string_view set, bool caseInsensitive);
    ~CharacterClass();
    CharacterClass(const CharacterClass&) = delete;
    CharacterClass& operator=(const CharacterClass&) = delete;
    // Same answer as `[set]{length,}`: a run of at least `length` members.
    bool hasRun(const Rx::Subject& text, std::size_t length) const;

private:
    std::unique_ptr<icu::UnicodeSet> members_;
};

// A cheap, exact pre-check for case-insensitive patterns that need a literal word: the text folded
// to lower-case ASCII. A caseless match of an ASCII word can only be made of ASCII letters or of
// the few other characters whose case folding yields ASCII (the long s, the Kelvin sign, ligatures
// such as "ﬆ"); when the text holds one of those, every word counts as possibly present.
class Words {
public:
    explicit Words(const Rx::Subject& text);
    // False only when no caseless occurrence of `word` (lower-case ASCII) can be in the text.
    bool mayContain(std::string_view word) const;
    bool mayContainAny(std::initializer_list<std::string_view> words) const;

private:
    bool exact_ = false;
    std::string folded_;
};

}  // namespace korvane::PatternScan
