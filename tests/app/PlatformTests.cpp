/*
 * Tests the platform layer's pure helpers and its folder handling. It covers home-based and XDG
 * folders, system paths resolved below a settable root, the support folder AppPaths recreates on
 * each access, rewording of Mac phrases, recognition of clipboard managers from bus names and
 * process lines, and reading regular files up to a size limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "AppTest.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Model/KorvaneStore.hpp"
#include "app/Platform/Platform.hpp"

using namespace korvane;
namespace fs = std::filesystem;

TEST(Folders, FollowHomeAndTheXdgFolders) {
    auto& folders = Platform::folders();
    EXPECT_EQ(folders.home(), testHome());
    EXPECT_EQ(folders.applicationSupport(), testHome() / ".local/share");
    EXPECT_EQ(folders.downloads(), testHome() / "Downloads");
    EXPECT_EQ(folders.desktop(), testHome() / "Desktop");
    EXPECT_FALSE(folders.temporary().empty());
}

// system() places absolute and relative paths alike below the root, and "/" gives the root itself.
// The root is set back to "/" at the end so other tests see the default.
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

// Removing the folder between the two calls shows it is created again, not only on the first
// access.
TEST(AppPaths, SupportFolderIsCreatedOnEveryAccess) {
    const auto expected = testHome() / ".local/share/Korvane";
    EXPECT_EQ(AppPaths::support(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    std::filesystem::remove_all(expected);
    EXPECT_EQ(AppPaths::support(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

// Whole words only: "Machine" keeps its "Mac", and an empty text stays empty.
TEST(LocalWords, MacPhrasesBecomeThisSystemsWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Show in Finder", "Show in Files"},
        {"Restart your Mac now.", "Restart your computer now."},
        {"Protects this Mac.", "Protects this computer."},
        {"Scripts draw fake macOS password dialogs", "Scripts draw fake system password dialogs"},
        {"Settings \u2318,", "Settings Ctrl+,"},
        // Mid-sentence the word stays lower case; at a sentence's start the shorter row applies.
        {"This is how most Mac infostealers get installed.", "This is how most infostealers get installed."},
        {"Mac infostealers copy the tdata folder", "Infostealers copy the tdata folder"},
        {"Checks use Apple's own tools", "Checks use the system's own tools"},
        {"Machine", "Machine"},
        {"", ""},
    };
    for (const auto& [mac, here] : cases) EXPECT_EQ(Platform::localWords(mac), here) << mac;
}

// Managers come back in a fixed order, each marked with "+" when it can forget its history and "-"
// when it cannot. Notifications on the bus, a file merely named like a manager, and wl-paste with
// no history tool are not counted.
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

// The limit is inclusive: a file of exactly limit bytes is read whole, and one byte less makes the
// read fail. Missing files, FIFOs and folders fail too.
TEST(RegularFile, ReadsWholeFilesUpToTheLimit) {
    const fs::path dir = testHome() / "regular-file";
    fs::create_directories(dir);
    const auto read = [&](const std::string& name, std::uintmax_t limit) -> std::optional<std::string> {
        std::string bytes;
        if (!Platform::readRegularFile(dir / name, limit, [&](std::string_view piece) { bytes.append(piece); }))
            return std::nullopt;
        return bytes;
    };
    // Sizes around the first read's buffer (4 KiB) and across several 1 MiB reads.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                             std::size_t{5000}, std::size_t{(3u << 20) + 7}}) {
        std::string content(size, '\0');
        // Cycles a to z, so a piece appended twice or out of order would not compare equal.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
        const std::string name = "file" + std::to_string(size);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the read.
        std::ofstream(dir / name, std::ios::binary) << content;
        EXPECT_EQ(read(name, size), content) << size;
        if (size > 0) {
            EXPECT_EQ(read(name, size - 1), std::nullopt) << size;
        }
    }
    EXPECT_EQ(read("missing", 100), std::nullopt);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The test can only finish if the FIFO is turned down without waiting for a writer.
    EXPECT_EQ(read("fifo", 100), std::nullopt);
    EXPECT_EQ(read("", 100), std::nullopt);  // the folder itself
}
