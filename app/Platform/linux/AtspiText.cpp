#include "app/Platform/linux/AtspiText.hpp"

namespace korvane::Platform::Atspi {
namespace {

constexpr char32_t kEmbedded = U'\uFFFC';

struct Reading {
    Reading(TextTree& t, std::size_t l) : tree(t), limit(l) {}
    TextTree& tree;
    std::size_t limit;
    int embedded = 0;
    std::u32string out;
};

void append(Reading& r, const Element& element, int depth) {
    const auto range = r.tree.selection(element);
    if (!range) return;
    for (std::size_t i = 0; i < range->text.size() && r.out.size() < r.limit; ++i) {
        const char32_t c = range->text[i];
        if (c != kEmbedded) {
            r.out.push_back(c);
        } else if (depth < kEmbeddingDepth && r.embedded < kEmbeddedLimit) {
            ++r.embedded;
            if (const auto child = r.tree.embeddedAt(element, range->start + static_cast<std::int64_t>(i)))
                append(r, *child, depth + 1);
        }
    }
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> selectedText(TextTree& tree, const Element& element, std::size_t limit) {
    Reading reading{tree, limit};
    append(reading, element, 0);
    if (reading.out.size() > limit) reading.out.resize(limit);
    if (reading.out.empty()) return std::nullopt;
    return utf8(reading.out);
}

}  // namespace korvane::Platform::Atspi
