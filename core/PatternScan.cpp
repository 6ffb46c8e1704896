#include "core/PatternScan.hpp"

#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane::PatternScan {

namespace {

// Matches of one pattern over the prepared text, asked for in ascending order of position.
class Finder {
public:
    Finder(const Rx::Regex& regex, const Rx::Subject& text) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(regex.pattern().matcher(text.utf16(), status));
        if (U_FAILURE(status)) matcher_.reset();
    }

    // The next match (in the usual left-to-right, non-overlapping order); false at the end.
    bool next(std::int32_t& start, std::int32_t& end) {
        if (!matcher_ || done_) return false;
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher_->find(status) || U_FAILURE(status)) {
            done_ = true;
            return false;
        }
        start = matcher_->start(status);
        end = matcher_->end(status);
        return U_SUCCESS(status);
    }

    // The leftmost start of a match at or after `from`; -1 when there is none. Calls come with
    // non-decreasing `from`, so an earlier answer at or after `from` is still the answer, and
    // the text between successive searches is looked at once.
    std::int32_t leftmostFrom(std::int32_t from) {
        if (!matcher_) return -1;
        if (searched_ && from >= searchedFrom_ && (found_ < 0 || found_ >= from)) return found_;
        UErrorCode status = U_ZERO_ERROR;
        searched_ = true;
        searchedFrom_ = from;
        found_ = -1;
        if (matcher_->find(from, status) && U_SUCCESS(status)) {
            std::int32_t s = matcher_->start(status);
            if (U_SUCCESS(status)) found_ = s;
        }
        return found_;
    }

private:
    std::unique_ptr<icu::RegexMatcher> matcher_;
    bool done_ = false;
    bool searched_ = false;
    std::int32_t searchedFrom_ = 0;
    std::int32_t found_ = -1;
};

// The first position at or after `from` holding one of `stops`; the text's length when none.
// Calls come with non-decreasing `from`.
class StopScanner {
public:
    StopScanner(const icu::UnicodeString& text, std::u16string_view stops) : text_(text), stops_(stops) {}

    std::int32_t nextFrom(std::int32_t from) {
        if (from <= found_ && from >= from_) return found_;
        from_ = from;
        const std::int32_t length = text_.length();
        std::int32_t i = from;
        while (i < length && stops_.find(static_cast<char16_t>(text_.charAt(i))) == std::u16string_view::npos) ++i;
        found_ = i;
        return found_;
    }

private:
    const icu::UnicodeString& text_;
    std::u16string_view stops_;
    std::int32_t from_ = 0;
    std::int32_t found_ = -1;
};

}  // namespace

bool followedBy(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second, std::u16string_view stops) {
    Finder firsts(first, text);
    Finder seconds(second, text);
    StopScanner stop(text.utf16(), stops);
    // A match of `first` ending where no stop lies since an earlier end can only see less.
    std::int32_t coveredUpTo = -1;
    std::int32_t start = 0, end = 0;
    while (firsts.next(start, end)) {
        if (end <= coveredUpTo) continue;
        const std::int32_t segmentEnd = stop.nextFrom(end);
        const std::int32_t candidate = seconds.leftmostFrom(end);
        if (candidate < 0) return false;
        if (candidate <= segmentEnd) return true;
        coveredUpTo = segmentEnd;
    }
    return false;
}

std::vector<std::int32_t> startsFollowedBy(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second,
                                           std::u16string_view stops) {
    std::vector<std::int32_t> out;
    Finder firsts(first, text);
    Finder seconds(second, text);
    StopScanner stop(text.utf16(), stops);
    std::int32_t start = 0, end = 0;
    while (firsts.next(start, end)) {
        const std::int32_t candidate = seconds.leftmostFrom(end);
        if (candidate < 0) break;
        if (candidate <= stop.nextFrom(end)) out.push_back(start);
    }
    return out;
}

bool followedByAt(const Rx::Subject& text, const Rx::Regex& first, const std::vector<std::int32_t>& secondStarts,
                  std::u16string_view stops) {
    Finder firsts(first, text);
    StopScanner stop(text.utf16(), stops);
    std::size_t next = 0;  // first candidate not yet ruled out
    std::int32_t start = 0, end = 0;
    std::int32_t coveredUpTo = -1;
    while (firsts.next(start, end) && next < secondStarts.size()) {
        if (end <= coveredUpTo) continue;
        while (next < secondStarts.size() && secondStarts[next] < end) ++next;
        if (next == secondStarts.size()) return false;
        const std::int32_t segmentEnd = stop.nextFrom(end);
        if (secondStarts[next] <= segmentEnd) return true;
        coveredUpTo = segmentEnd;
    }
    return false;
}

bool followedWithin(const Rx::Subject& text, const Rx::Regex& first, const Rx::Regex& second, std::size_t maxGap) {
    Finder firsts(first, text);
    Finder seconds(second, text);
    const icu::UnicodeString& units = text.utf16();
    std::int32_t start = 0, end = 0;
    while (firsts.next(start, end)) {
        const std::int32_t candidate = seconds.leftmostFrom(end);
        if (candidate < 0) return false;
        // The gap is counted in code points, as the pattern's [\s\S] counts it.
        const auto units16 = static_cast<std::size_t>(candidate - end);
        if (units16 <= maxGap) return true;
        if (units16 > 2 * maxGap) continue;  // even all pairs of surrogates would be too many
        std::size_t points = 0;
        std::int32_t i = end;
        while (i < candidate && points <= maxGap) {
            i += U16_IS_LEAD(units.charAt(i)) && i + 1 < candidate && U16_IS_TRAIL(units.charAt(i + 1)) ? 2 : 1;
            ++points;
        }
        if (points <= maxGap) return true;
    }
    return false;
}

bool hasRun(const Rx::Subject& text, std::u16string_view set, bool caseInsensitive, std::size_t length) {
    static std::mutex lock;
    static std::map<std::pair<std::u16string, bool>, std::unique_ptr<icu::UnicodeSet>> compiled;
    const icu::UnicodeSet* members = nullptr;
    {
        std::lock_guard guard(lock);
        auto& slot = compiled[{std::u16string(set), caseInsensitive}];
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            auto made = std::make_unique<icu::UnicodeSet>(
                icu::UnicodeString(set.data(), static_cast<std::int32_t>(set.size())), status);
            if (U_FAILURE(status)) std::abort();  // a constant set that does not compile
            // The regular-expression compiler closes a set over case the same way.
            if (caseInsensitive) made->closeOver(USET_CASE_INSENSITIVE);
            made->removeAllStrings();
            made->freeze();
            slot = std::move(made);
        }
        members = slot.get();
    }
    const icu::UnicodeString& units = text.utf16();
    std::size_t run = 0;
    for (std::int32_t i = 0; i < units.length();) {
        const UChar32 c = units.char32At(i);
        i += U16_LENGTH(c);
        run = members->contains(c) ? run + 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

}  // namespace korvane::PatternScan
