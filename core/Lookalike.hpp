// Fast, exact forms of the two look-alike tests the link analyzer runs on many candidate names:
// equal skeletons (Text::skeleton) and an edit distance of one (Text::levenshtein). They give the
// same answers without the allocations and Unicode segmentation that plain ASCII names do not
// need, so a long hostile host name stays cheap to grade.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Lookalike {

// Text::skeleton(text) for ASCII text without carriage returns; nothing for any other text.
std::optional<std::string> asciiSkeleton(std::string_view text);

// A candidate name prepared once and compared with several brand names.
class Candidate {
public:
    explicit Candidate(std::string_view text);

    std::string_view text() const { return text_; }
    // Text::skeleton(text) == skeleton, for a skeleton made only of ASCII characters.
    bool hasSkeleton(std::string_view asciiSkeletonOfName);
    // Text::levenshtein(text, name) == 1, for a name of ASCII characters without carriage returns.
    bool isOneEditFrom(std::string_view asciiName);

private:
    std::string_view text_;
    bool plain_ = true;              // ASCII without carriage returns: characters are bytes
    bool skeletonMayBeASCII_ = true;  // false when some character survives folding as non-ASCII
    bool singleCodePointCharacters_ = true;  // every code point is a character of its own
    std::size_t codePoints_ = 0;     // an upper bound on the number of characters
    std::optional<std::string> skeleton_;
    std::optional<std::vector<std::string_view>> characters_;
};

}  // namespace korvane::Lookalike
