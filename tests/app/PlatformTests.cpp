#include <gtest/gtest.h>

#include "AppTest.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Model/KorvaneStore.hpp"
#include "app/Platform/Platform.hpp"

using namespace korvane;

TEST(Folders, FollowHomeAndTheXdgFolders) {
    auto& folders = Platform::folders();
    EXPECT_EQ(folders.home(), testHome());
    EXPECT_EQ(folders.applicationSupport(), testHome() / ".local/share");
    EXPECT_EQ(folders.downloads(), testHome() / "Downloads");
    EXPECT_EQ(folders.desktop(), testHome() / "Desktop");
    EXPECT_FALSE(folders.temporary().empty());
}

TEST(Folders, SystemLocationsResolveBelowTheRoot) {
    auto& folders = Platform::folders();
    EXPECT_EQ(folders.root(), "/");
    EXPECT_EQ(folders.system("/Library/LaunchAgents"), "/Library/LaunchAgents");
    folders.setRoot(testHome() / "root");
    EXPECT_EQ(folders.system("/Library/LaunchAgents"), testHome() / "root/Library/LaunchAgents");
    EXPECT_EQ(folders.system("Applications"), testHome() / "root/Applications");
    EXPECT_EQ(folders.system("/"), testHome() / "root");
    folders.setRoot("/");
}

TEST(AppPaths, SupportFolderIsCreatedOnEveryAccess) {
    const auto expected = testHome() / ".local/share/Korvane";
    EXPECT_EQ(AppPaths::support(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    std::filesystem::remove_all(expected);
    EXPECT_EQ(AppPaths::support(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(LocalWords, MacPhrasesBecomeThisSystemsWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Show in Finder", "Show in Files"},
        {"Restart your Mac now.", "Restart your computer now."},
        {"Protects this Mac.", "Protects this computer."},
        {"Scripts draw fake macOS password dialogs", "Scripts draw fake system password dialogs"},
        {"Settings \u2318,", "Settings Ctrl+,"},
        {"Machine", "Machine"},
        {"", ""},
    };
    for (const auto& [mac, here] : cases) EXPECT_EQ(Platform::localWords(mac), here) << mac;
}

TEST(ClipboardHistory, ManagersAreRecognizedByBusAndProcessNames) {
    using P = Platform::ProcessList::Process;
    const std::vector<std::string> bus{"org.gnome.GPaste", "org.gnome.zeitgeist.Engine", "org.freedesktop.Notifications",
                                       "io.elhan.Pano"};
    const std::vector<P> processes{{10, 1, "/usr/bin/copyq --start-server"},
                                   {11, 1, "diodon"},
                                   {12, 1, "/usr/bin/xfce4-clipman"},
                                   {13, 1, "wl-paste --watch cliphist store"},
                                   {14, 1, "vim copyq.txt"},          // a file named like a manager is not one
                                   {15, 1, "wl-paste --type text"}};  // no history tool fed
    std::vector<std::string> names;
    for (const auto& m : Platform::recognizeClipboardManagers(bus, processes))
        names.push_back(m.name + (m.canForget ? "+" : "-"));
    EXPECT_EQ(names, (std::vector<std::string>{"GPaste+", "Diodon+", "CopyQ+", "xfce4-clipman-", "cliphist+", "Pano-"}));
    // Zeitgeist alone records activity, not a clipboard history.
    EXPECT_TRUE(Platform::recognizeClipboardManagers({"org.gnome.zeitgeist.Engine"}, {}).empty());
}
