#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "core/Core.hpp"

namespace korvane::Text {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One grapheme iterator per thread: creating one costs far more than using it.
icu::BreakIterator* graphemeIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Calls visit(begin, end) for every grapheme cluster, as UTF-8 byte offsets; stops when visit
// returns false.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit&& visit) {
    if (text.empty()) return;
    if (isASCII(text)) {
        // In ASCII only CR LF forms a cluster of more than one byte.
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t next = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
            if (!visit(i, next)) return;
            i = next;
        }
        return;
    }
    icu::BreakIterator* it = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || it == nullptr) {
        utext_close(ut);
        return;
    }
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
    }
    // Detach the iterator from the UText before closing it.
    icu::UnicodeString empty;
    it->setText(empty);
    utext_close(ut);
}

}  // namespace

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    forEachCharacter(text, [&](std::size_t b, std::size_t e) {
        out.push_back(text.substr(b, e - b));
        return true;
    });
    return out;
}

std::size_t length(std::string_view text) {
    if (isASCII(text)) {
        std::size_t n = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && text[i + 1] == '\n') --n;
        return n;
    }
    std::size_t n = 0;
    forEachCharacter(text, [&](std::size_t, std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::string_view prefix(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(0, 0);
    if (text.size() <= n && isASCII(text)) return text;
    std::size_t count = 0;
    std::size_t cut = text.size();
    forEachCharacter(text, [&](std::size_t, std::size_t e) {
        if (++count == n) {
            cut = e;
            return false;
        }
        return true;
    });
    return text.substr(0, cut);
}

std::string_view suffix(std::string_view text, std::size_t n) {
    auto chars = characters(text);
    if (chars.size() <= n) return text;
    std::size_t begin = static_cast<std::size_t>(chars[chars.size() - n].data() - text.data());
    return text.substr(begin);
}

namespace {
// Locale-independent full case mapping, ASCII without ICU.
std::string caseMapped(std::string_view text, bool upper) {
    if (isASCII(text)) {
        std::string out(text);
        const char from = upper ? 'a' : 'A', to = upper ? 'A' : 'a';
        for (char& c : out)
            if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (upper)
        s.toUpper(icu::Locale::getRoot());
    else
        s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}
}  // namespace

std::string lowercased(std::string_view text) { return caseMapped(text, false); }

std::string uppercased(std::string_view text) { return caseMapped(text, true); }

bool isWhitespace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; }

std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t i = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !isWhitespace(static_cast<char32_t>(c))) break;
        begin = i;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t i = end;
        UChar32 c = 0;
        U8_PREV(bytes, 0, i, c);
        if (c < 0 || !isWhitespace(static_cast<char32_t>(c))) break;
        end = i;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool isValidUTF8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(p, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string validUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string out;
    out.reserve(bytes.size() + 16);
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(p, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view p) { return text.substr(0, p.size()) == p; }

bool endsWith(std::string_view text, std::string_view s) {
    return text.size() >= s.size() && text.substr(text.size() - s.size()) == s;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::size_t levenshtein(std::string_view a, std::string_view b) {
    auto ca = characters(a);
    auto cb = characters(b);
    if (ca.empty()) return cb.size();
    if (cb.empty()) return ca.size();
    std::vector<std::size_t> previous(cb.size() + 1);
    std::vector<std::size_t> current(cb.size() + 1);
    for (std::size_t j = 0; j <= cb.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= ca.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= cb.size(); ++j) {
            std::size_t cost = ca[i - 1] == cb[j - 1] ? 0 : 1;
            current[j] = std::min({current[j - 1] + 1, previous[j] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[cb.size()];
}

std::string skeleton(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> kFolds[] = {
        {"rn", "m"}, {"vv", "w"}, {"0", "o"}, {"1", "l"}, {"3", "e"}, {"4", "a"},
        {"5", "s"},  {"7", "t"},  {"8", "b"}, {"9", "g"}, {"i", "l"},
    };
    std::string s = lowercased(text);
    for (const auto& [from, to] : kFolds) s = replacingAll(s, from, to);
    s = replacingAll(s, "-", "");
    std::string out;
    out.reserve(s.size());
    std::string_view last;
    for (std::string_view c : characters(s)) {
        if (c != last) out.append(c);
        last = c;
    }
    return out;
}

}  // namespace korvane::Text
