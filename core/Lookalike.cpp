#include "core/Lookalike.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Core.hpp"

namespace korvane::Lookalike {

namespace {

// U+212A KELVIN SIGN is the only character beyond ASCII whose lower case is ASCII ("k").
constexpr UChar32 kKelvinSign = 0x212A;

// True when a and b (sequences of characters) are exactly one insertion, deletion or
// substitution apart.
template <typename A, typename B>
bool oneEditApart(const A& a, const B& b) {
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    if (la > lb + 1 || lb > la + 1) return false;
    std::size_t i = 0;
    while (i < la && i < lb && a[i] == b[i]) ++i;
    if (i == la && i == lb) return false;  // equal
    if (la == lb) {
        for (std::size_t k = i + 1; k < la; ++k)
            if (!(a[k] == b[k])) return false;
        return true;
    }
    // Skip the extra character of the longer one; the rest must match.
    if (la > lb) {
        for (std::size_t k = i; k < lb; ++k)
            if (!(a[k + 1] == b[k])) return false;
    } else {
        for (std::size_t k = i; k < la; ++k)
            if (!(a[k] == b[k + 1])) return false;
    }
    return true;
}

// The characters of an ASCII name, one byte each, comparable with grapheme views.
struct ByteCharacters {
    std::string_view text;
    std::size_t size() const { return text.size(); }
    std::string_view operator[](std::size_t i) const { return text.substr(i, 1); }
};

}  // namespace

std::optional<std::string> asciiSkeleton(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return std::nullopt;

    // The literal replacements of Text::skeleton, in its order: "rn" then "vv" (neither can
    // create the other), then the single-character folds, which create neither; then hyphens go
    // and runs collapse.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string folded(text.size(), '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = lower(text[i]);
        if (c == 'r' && i + 1 < text.size() && lower(text[i + 1]) == 'n') {
            folded[n++] = 'm';
            ++i;
        } else {
            folded[n++] = c;
        }
    }
    std::string out(n, '\0');
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = folded[i];
        if (c == 'v' && i + 1 < n && folded[i + 1] == 'v') {
            c = 'w';
            ++i;
        }
        switch (c) {
            case '0': c = 'o'; break;
            case '1': c = 'l'; break;
            case '3': c = 'e'; break;
            case '4': c = 'a'; break;
            case '5': c = 's'; break;
            case '7': c = 't'; break;
            case '8': c = 'b'; break;
            case '9': c = 'g'; break;
            case 'i': c = 'l'; break;
            default: break;
        }
        if (c == '-' || (m > 0 && out[m - 1] == c)) continue;
        out[m++] = c;
    }
    out.resize(m);
    return out;
}

Candidate::Candidate(std::string_view text) : text_(text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = bytes[i];
        if (c < 0x80) {
            ++i;
            if (c == '\r') plain_ = singleCodePointCharacters_ = false;
        } else {
            U8_NEXT(bytes, i, length, c);
            plain_ = false;
            // Folding lower-cases, replaces ASCII pieces, drops hyphens and collapses repeats: a
            // character that lower-cases to something beyond ASCII (an ill-formed byte becomes
            // U+FFFD) stays beyond ASCII in the skeleton.
            if (c != kKelvinSign) skeletonMayBeASCII_ = false;
            // Only code points of the "other" or control grapheme classes never join a neighbour.
            if (c < 0) {
                singleCodePointCharacters_ = false;
            } else {
                const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
                if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL) singleCodePointCharacters_ = false;
            }
        }
        ++codePoints_;
    }
}

bool Candidate::hasSkeleton(std::string_view asciiSkeletonOfName) {
    if (!skeletonMayBeASCII_) return false;
    if (!skeleton_) skeleton_ = plain_ ? *asciiSkeleton(text_) : Text::skeleton(text_);
    return *skeleton_ == asciiSkeletonOfName;
}

bool Candidate::isOneEditFrom(std::string_view asciiName) {
    const std::size_t n = asciiName.size();
    if (plain_) return oneEditApart(ByteCharacters{text_}, ByteCharacters{asciiName});
    if (codePoints_ + 1 < n) return false;  // no more characters than code points
    if (singleCodePointCharacters_) {
        if (codePoints_ > n + 1) return false;
        if (!characters_) {
            characters_.emplace();
            const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
            const auto length = static_cast<int32_t>(text_.size());
            for (int32_t i = 0; i < length;) {
                const int32_t start = i;
                U8_FWD_1(bytes, i, length);
                characters_->push_back(text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            }
        }
    } else if (!characters_) {
        // More than n + 1 characters can never be one edit away; stop counting there.
        if (codePoints_ > n + 1 && Text::prefix(text_, n + 1).size() < text_.size()) return false;
        characters_ = Text::characters(text_);
    }
    return oneEditApart(*characters_, ByteCharacters{asciiName});
}

}  // namespace korvane::Lookalike
