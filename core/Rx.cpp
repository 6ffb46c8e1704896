#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/Core.hpp"

namespace korvane::Rx {

namespace {
constexpr std::uint32_t kSplit = std::numeric_limits<std::uint32_t>::max();
}

Regex::Regex(std::unique_ptr<icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

Regex make(std::string_view pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        std::fprintf(stderr, "Korvane: regular expression does not compile (%s at offset %d): %.*s\n",
                     u_errorName(status), parseError.offset, static_cast<int>(pattern.size()), pattern.data());
        std::abort();
    }
    return Regex(std::move(compiled));
}

Subject::Subject(std::string_view utf8) : utf8_(utf8), utf16_(std::make_unique<icu::UnicodeString>()) {
    ascii_ = true;
    for (unsigned char c : utf8_)
        if (c >= 0x80) {
            ascii_ = false;
            break;
        }
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8_.data());
    const auto length = static_cast<int32_t>(utf8_.size());
    if (ascii_) {
        utf16_->setTo(icu::UnicodeString(utf8_.data(), length, icu::UnicodeString::kInvariant));
        return;
    }
    offsets_.reserve(utf8_.size() + 1);
    utf16_->getBuffer(length + 1);  // reserve
    utf16_->releaseBuffer(0);
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;  // ill-formed sequence: one replacement character
        utf16_->append(c);
        offsets_.push_back(static_cast<std::uint32_t>(start));
        if (U16_LENGTH(c) == 2) offsets_.push_back(kSplit);
    }
    offsets_.push_back(static_cast<std::uint32_t>(utf8_.size()));
}

Subject::~Subject() = default;

std::optional<std::size_t> Subject::utf8Offset(std::int32_t utf16Index) const {
    if (utf16Index < 0) return std::nullopt;
    auto index = static_cast<std::size_t>(utf16Index);
    if (ascii_) {
        if (index > utf8_.size()) return std::nullopt;
        return index;
    }
    if (index >= offsets_.size() || offsets_[index] == kSplit) return std::nullopt;
    return offsets_[index];
}

namespace {

template <typename Visit>
void forEachMatch(const Regex& regex, const Subject& text, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(regex.pattern().matcher(text.utf16(), status));
    if (U_FAILURE(status) || !matcher) return;
    while (matcher->find(status) && U_SUCCESS(status)) {
        int32_t start = matcher->start(status);
        int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return;
        auto b = text.utf8Offset(start);
        auto e = text.utf8Offset(end);
        if (b && e) visit(Range{*b, *e});
    }
}

}  // namespace

bool test(const Regex& regex, const Subject& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(regex.pattern().matcher(text.utf16(), status));
    if (U_FAILURE(status) || !matcher) return false;
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

bool test(const Regex& regex, std::string_view text) { return test(regex, Subject(text)); }

std::vector<Range> matchRanges(const Regex& regex, const Subject& text) {
    std::vector<Range> out;
    forEachMatch(regex, text, [&](Range r) { out.push_back(r); });
    return out;
}

std::vector<Range> matchRanges(const Regex& regex, std::string_view text) {
    return matchRanges(regex, Subject(text));
}

std::vector<std::string> matches(const Regex& regex, const Subject& text) {
    std::vector<std::string> out;
    std::string_view source = text.utf8();
    forEachMatch(regex, text, [&](Range r) { out.emplace_back(source.substr(r.begin, r.end - r.begin)); });
    return out;
}

std::vector<std::string> matches(const Regex& regex, std::string_view text) {
    return matches(regex, Subject(text));
}

}  // namespace korvane::Rx
