#include "core/PatternScan.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <memory>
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

CharacterClass::CharacterClass(std::u16string_view set, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    members_ = std::make_unique<icu::UnicodeSet>(icu::UnicodeString(set.data(), static_cast<std::int32_t>(set.size())),
                                                 status);
    if (U_FAILURE(status)) std::abort();  // a constant set that does not compile is a programming error
    if (caseInsensitive) members_->closeOver(USET_CASE_INSENSITIVE);
    members_->removeAllStrings();
    members_->freeze();
}

CharacterClass::~CharacterClass() = default;

bool CharacterClass::hasRun(const Rx::Subject& text, std::size_t length) const {
    const icu::UnicodeString& units = text.utf16();
    std::size_t run = 0;
    for (std::int32_t i = 0; i < units.length();) {
        const UChar32 c = units.char32At(i);
        i += U16_LENGTH(c);
        run = members_->contains(c) ? run + 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

namespace {

// Characters outside ASCII whose full case folding contains an ASCII character.
const icu::UnicodeSet& foldsToASCII() {
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet changing(u"[:Changes_When_Casefolded:]", status);
        if (U_FAILURE(status)) std::abort();
        icu::UnicodeSet out;
        icu::UnicodeSetIterator it(changing);
        while (it.next()) {
            if (it.isString() || it.getCodepoint() < 0x80) continue;
            if (u_foldCase(it.getCodepoint(), U_FOLD_CASE_DEFAULT) < 0x80) {
                out.add(it.getCodepoint());
                continue;
            }
            icu::UnicodeString folded(it.getCodepoint());
            folded.foldCase();
            for (int32_t i = 0; i < folded.length(); ++i)
                if (folded.charAt(i) < 0x80) {
                    out.add(it.getCodepoint());
                    break;
                }
        }
        out.freeze();
        return out;
    }();
    return set;
}

}  // namespace

Words::Words(const Rx::Subject& text) {
    const icu::UnicodeString& units = text.utf16();
    const icu::UnicodeSet& risky = foldsToASCII();
    folded_.reserve(static_cast<std::size_t>(units.length()));
    for (std::int32_t i = 0; i < units.length();) {
        const UChar32 c = units.char32At(i);
        i += U16_LENGTH(c);
        if (c < 0x80) {
            folded_.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        } else {
            if (risky.contains(c)) return;  // exact_ stays false
            folded_.push_back('\x80');
        }
    }
    exact_ = true;
}

bool Words::mayContain(std::string_view word) const {
    return !exact_ || std::string_view(folded_).find(word) != std::string_view::npos;
}

bool Words::mayContainAny(std::initializer_list<std::string_view> words) const {
    for (std::string_view w : words)
        if (mayContain(w)) return true;
    return false;
}

}  // namespace korvane::PatternScan
