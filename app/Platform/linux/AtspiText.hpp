// The selected text of an element of an AT-SPI tree, apart from the bus so that tests can give it
// a tree of their own.
//
// Browsers expose a page as nested elements; an element's text holds one object replacement
// character (U+FFFC) where a child element sits inside it (a styled run, a link, a paragraph of a
// document), and each element reports the part of the selection that falls inside it. Wallet
// pages often style the head and tail of an address apart, so the text the user selected is the
// element's selected range with each such character replaced by that child's own selected text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::Platform::Atspi {

struct Element {
    std::string service;
    std::string path;
};

// The first selected range of an element: where it starts (in characters of the element's text)
// and its text, U+FFFC marking embedded children.
struct Range {
    std::int64_t start = 0;
    std::u32string text;
};

class TextTree {
public:
    virtual ~TextTree() = default;
    // Nothing when the element has no text or no selection, or the reads fail.
    virtual std::optional<Range> selection(const Element& element) = 0;
    // The child embedded at a character offset of the element's text.
    virtual std::optional<Element> embeddedAt(const Element& element, std::int64_t offset) = 0;
};

// How deeply embedded children are followed, and how many are read at most for one selection
// (a selection of a whole page stops there rather than reading every element of it).
inline constexpr int kEmbeddingDepth = 16;
inline constexpr int kEmbeddedLimit = 200;

// The element's selected text as UTF-8, embedded children expanded (one that cannot be read, or
// beyond the limits above, adds nothing); reading stops at `limit` code points, a bound on the work
// done (callers cut the text to their own length in characters). Nothing when it is empty.
std::optional<std::string> selectedText(TextTree& tree, const Element& element, std::size_t limit);

}  // namespace korvane::Platform::Atspi
