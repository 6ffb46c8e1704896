// The browser selection as the clipboard guard sees it, over a fake accessibility service.
#include <gtest/gtest.h>

#include <map>

#include "app/Guards/SelectionReader.hpp"
#include "app/Platform/linux/AtspiText.hpp"
#include "core/Core.hpp"

using namespace korvane;

namespace {

struct FakeAccessibility final : Platform::Accessibility {
    bool trusted = true;
    std::optional<Application> front;
    std::optional<std::string> selection;
    std::int64_t askedPid = 0;
    std::size_t askedLimit = 0;

    bool isTrusted() override { return trusted; }
    std::optional<Application> frontmostApplication() override { return front; }
    std::optional<std::string> selectedText(std::int64_t pid, std::size_t limit) override {
        askedPid = pid;
        askedLimit = limit;
        return selection;
    }
    void openSettings() override {}
};

TEST(SelectionReader, OnlyTheTwelveBrowsersCount) {
    FakeAccessibility a11y;
    EXPECT_EQ(SelectionReader::frontmostBrowser(a11y), std::nullopt);
    for (const auto& id : {"org.chromium.Chromium", "org.mozilla.firefox", "app.zen-browser.zen", "com.apple.Safari"}) {
        a11y.front = SelectionReader::Application{id, "B", 7};
        ASSERT_TRUE(SelectionReader::frontmostBrowser(a11y)) << id;
        EXPECT_EQ(SelectionReader::frontmostBrowser(a11y)->processIdentifier, 7);
    }
    for (const auto& id : {"", "org.gnome.Terminal", "org.chromium", "Chromium"}) {
        a11y.front = SelectionReader::Application{id, "B", 7};
        EXPECT_EQ(SelectionReader::frontmostBrowser(a11y), std::nullopt) << id;
    }
}

TEST(SelectionReader, SelectionIsReadOnlyWhenTrustedAndCutToItsLimit) {
    FakeAccessibility a11y;
    const SelectionReader::Application app{"org.chromium.Chromium", "Chromium", 42};
    a11y.selection = "bc1 address";
    EXPECT_EQ(SelectionReader::selectedText(app, a11y), "bc1 address");
    EXPECT_EQ(a11y.askedPid, 42);
    EXPECT_EQ(a11y.askedLimit, 20u);

    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "\u00e9";
    a11y.selection = longText;
    EXPECT_EQ(Text::length(*SelectionReader::selectedText(app, a11y)), 4096u);

    a11y.selection = "";
    EXPECT_EQ(SelectionReader::selectedText(app, a11y), std::nullopt);
    a11y.selection = "x";
    a11y.trusted = false;
    a11y.askedPid = 0;
    EXPECT_EQ(SelectionReader::selectedText(app, a11y), std::nullopt);
    EXPECT_EQ(a11y.askedPid, 0);  // nothing is read without the permission
}

// A page's elements as a browser exposes them: each with its selected range (U+FFFC where a child
// sits) and the children behind those characters by offset.
struct FakeTree final : Platform::Atspi::TextTree {
    struct Node {
        Node(std::int64_t s, std::u32string t, std::map<std::int64_t, std::string> e = {}, bool sel = true)
            : start(s), text(std::move(t)), embedded(std::move(e)), selected(sel) {}
        std::int64_t start;
        std::u32string text;
        std::map<std::int64_t, std::string> embedded;
        bool selected;
    };
    std::map<std::string, Node> nodes;

    std::optional<Platform::Atspi::Range> selection(const Platform::Atspi::Element& e) override {
        auto it = nodes.find(e.path);
        if (it == nodes.end() || !it->second.selected) return std::nullopt;
        return Platform::Atspi::Range{it->second.start, it->second.text};
    }
    std::optional<Platform::Atspi::Element> embeddedAt(const Platform::Atspi::Element& e, std::int64_t offset) override {
        auto it = nodes.find(e.path);
        if (it == nodes.end()) return std::nullopt;
        auto child = it->second.embedded.find(offset);
        if (child == it->second.embedded.end()) return std::nullopt;
        return Platform::Atspi::Element{"app", child->second};
    }
};

TEST(AtspiSelection, EmbeddedChildrenAreReadInPlaceOfTheirMarkers) {
    const std::u32string mark = U"\uFFFC";
    struct Case {
        const char* what;
        std::map<std::string, FakeTree::Node> nodes;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        // An address whose head and tail are styled apart: a double-click selects all three runs.
        {"styled runs",
         {{"root", {0, mark + U"E340B3D01FA5F11F306F4090FD50E2" + mark, {{0, "head"}, {31, "tail"}}}},
          {"head", {0, U"0x8617", {}}},
          {"tail", {0, U"38070D", {}}}},
         "0x8617E340B3D01FA5F11F306F4090FD50E238070D"},
        // Document, paragraph, address: each level reports its range at its own offsets, and
        // a child selected in part gives only its selected part.
        {"nested with offsets",
         {{"root", {1, mark, {{0, "other"}, {1, "paragraph"}}}},
          {"other", {0, U"not selected", {}}},
          {"paragraph", {20, mark + U" today", {{20, "address"}}}},
          {"address", {2, U"1BoatSLRHtKNngkdXEeobR76b53LETtpyT", {}}}},
         "1BoatSLRHtKNngkdXEeobR76b53LETtpyT today"},
        // Offsets count code points: a character beyond the 16-bit range is one.
        {"code point offsets",
         {{"root", {3, U"\U0001F4B0 " + mark, {{5, "child"}}}}, {"child", {0, U"ok", {}}}},
         "\U0001F4B0 ok"},
        // A child that cannot be read, or holds no selection, adds nothing.
        {"unreadable children",
         {{"root", {0, U"a" + mark + U"b" + mark, {{1, "unselected"}}}},
          {"unselected", {0, U"x", {}, false}}},
         "ab"},
        {"only markers", {{"root", {0, mark + mark, {}}}}, std::nullopt},
        {"no selection", {{"root", {0, U"text", {}, false}}}, std::nullopt},
        // A tree that embeds itself ends at the depth bound.
        {"cycle", {{"root", {0, U"x" + mark, {{1, "root"}}}}}, std::string(Platform::Atspi::kEmbeddingDepth + 1, 'x')},
    };
    for (const auto& c : cases) {
        FakeTree tree;
        tree.nodes = c.nodes;
        EXPECT_EQ(Platform::Atspi::selectedText(tree, {"app", "root"}, 1000), c.expected) << c.what;
    }

    // Reading stops at the limit.
    FakeTree tree;
    tree.nodes = {{"root", {0, U"abc" + mark + U"def", {{3, "child"}}}}, {"child", {0, U"123", {}}}};
    EXPECT_EQ(Platform::Atspi::selectedText(tree, {"app", "root"}, 5), "abc12");
}

}  // namespace
