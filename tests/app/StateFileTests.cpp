// State files in the support folder: who may read them, the folder they need, and what the
// cleanup after an interrupted write may remove.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "StoreFixture.hpp"
#include "app/Guards/AppPaths.hpp"
#include "app/Guards/StateFile.hpp"

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void writePlain(const fs::path& file, const std::string& bytes, fs::perms mode) {
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, mode);
}

class SupportFolder : public ::testing::Test {
protected:
    void SetUp() override { fs::remove_all(AppPaths::support()); }
    void TearDown() override { fs::remove_all(AppPaths::support()); }
};

using Store = StoreTest;

}  // namespace

TEST_F(SupportFolder, StateIsWrittenOwnerOnlyIntoAnOwnerOnlyFolder) {
    const fs::path folder = AppPaths::support();
    EXPECT_EQ(modeOf(folder), 0700u);
    fs::remove_all(folder);
    // Created again by the write itself, removed or not, and the file is the owner's alone even
    // where an older, readable copy stood.
    const fs::path file = folder / "launch-baseline.json";
    ASSERT_TRUE(StateFile::writeAtomically(file, "{}"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    writePlain(file, "old", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    ASSERT_TRUE(StateFile::writeAtomically(file, "{\"a\":1}"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(StateFile::read(file), "{\"a\":1}");
}

TEST_F(SupportFolder, StartTightensWhatAnOlderVersionLeftReadable) {
    const fs::path folder = AppPaths::support();
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    writePlain(folder / "findings.json", "[]", readable);
    writePlain(folder / "address-book.json", "[]", readable);
    // A link is left alone, and so is what it points to.
    const fs::path outside = testHome() / "outside.txt";
    writePlain(outside, "x", readable);
    fs::create_symlink(outside, folder / "threat-list.json");

    AppPaths::makeSupportPrivate();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "findings.json"), 0600u);
    EXPECT_EQ(modeOf(folder / "address-book.json"), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_TRUE(fs::is_symlink(folder / "threat-list.json"));
}

TEST_F(SupportFolder, CleanupRemovesOnlyTheWritersOwnTemporaryFiles) {
    const fs::path folder = AppPaths::support();
    const fs::path file = folder / "address-book.json";
    const std::string own = Platform::privateWritePrefix(file);
    // The user's own files named like the state file stay, whatever follows its name.
    const std::vector<std::string> kept{"address-book.json.backup", "address-book.json.abc123",
                                        "address-book.json", own + "abc12", own + "abc1234", own + "ab-123"};
    for (const std::string& name : kept) writePlain(folder / name, "mine", fs::perms::owner_read | fs::perms::owner_write);
    writePlain(folder / (own + "Ab3xZ9"), "half", fs::perms::owner_read | fs::perms::owner_write);

    StateFile::removeLeftovers(file);
    EXPECT_FALSE(fs::exists(folder / (own + "Ab3xZ9")));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;

    // A write leaves no temporary file of its own behind.
    ASSERT_TRUE(StateFile::writeAtomically(file, "[]"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(kept.begin(), kept.end()));
}

TEST_F(Store, AlertLogIsStillWrittenAfterTheSupportFolderWasRemoved) {
    auto& s = makeStore();
    s.report(finding(Severity::caution, "first"), Presentation::silent);
    s.waitForWrites();
    EXPECT_EQ(modeOf(logFile()), 0600u);

    fs::remove_all(support);
    s.report(finding(Severity::caution, "second"), Presentation::silent);
    s.waitForWrites();
    const auto log = fileFindings();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].title, "second");
    EXPECT_EQ(modeOf(logFile()), 0600u);
    EXPECT_EQ(modeOf(support), 0700u);
}
