#include <gtest/gtest.h>

#include <string>

#include "core/StandardFolders.hpp"

using namespace korvane;

namespace {
const std::string kHome = "/home/alice";

// The home-folder form of a row ("~/.cargo/bin" as "/home/alice/.cargo/bin").
std::string written(std::string_view row, bool expanded) {
    if (expanded && row.starts_with("~/")) return kHome + std::string(row.substr(1));
    return std::string(row);
}
}  // namespace

// Every row, as written and with the home folder spelled out: a program in it, or deeper in a
// folder of its own, is not hidden; a dot-named folder further down still is.
TEST(StandardFolders, EveryRowHoldsProgramsButNotDotFoldersBelowIt) {
    for (const auto& row : StandardFolders::folders()) {
        ASSERT_FALSE(row.source.empty()) << row.path;
        for (bool expanded : {false, true}) {
            const std::string folder = written(row.path, expanded);
            SCOPED_TRACE(folder);
            EXPECT_FALSE(StandardFolders::isHidden(folder, kHome));
            EXPECT_FALSE(StandardFolders::isHidden(folder + "/tool", kHome));
            EXPECT_FALSE(StandardFolders::isHidden(folder + "/Some App/bin/tool", kHome));
            EXPECT_EQ(StandardFolders::hiddenComponent(folder + "/app/.x/tool", kHome), ".x");
        }
    }
}

TEST(StandardFolders, OtherDotFoldersAreHidden) {
    const struct {
        const char* path;
        const char* hidden;  // the component that hides it; "" when none
    } cases[] = {
        {"~/.helper/agent", ".helper"},
        {"/home/alice/.helper/agent", ".helper"},
        {"/home/bob/.local/bin/tool", ".local"},  // another user's home is not this user's
        {"/home/alice/.localx/bin/tool", ".localx"},
        {"/home/alice/.local/binx/tool", ".local"},
        {"/home/alice/.local/share", ""},
        {"/home/alice/.cargo/registry/x", ".cargo"},  // only ~/.cargo/bin holds programs
        {"/opt/.hidden/tool", ".hidden"},
        {"/tmp/.X11-unix/x", ".X11-unix"},
        {"/home/linuxbrew/.linuxbrew/bin/python3", ""},
        {"/usr/bin/./python3", ""},
        {"/usr/lib/../bin/python3", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto hidden = StandardFolders::hiddenComponent(c.path, kHome);
        EXPECT_EQ(hidden.value_or(""), c.hidden);
    }
    // A home given with a trailing slash is the same home.
    EXPECT_FALSE(StandardFolders::isHidden("/home/alice/.config/app/run", kHome + "/"));
}
