// The browser selection as the clipboard guard sees it, over a fake accessibility service.
#include <gtest/gtest.h>

#include "app/Guards/SelectionReader.hpp"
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

}  // namespace
