// The login items Debian's own packages install (those of this machine: every package the project
// sets up), copied into a user's folders as a user or a package could put them there, graded as
// the persistence monitor grades a new item. None is suspicious: the only signal above
// information they may raise is none at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTest.hpp"
#include "app/Guards/PersistenceMonitor.hpp"
#include "core/PersistenceAnalyzer.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> filesIn(const fs::path& folder, std::string_view extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension && entry.is_regular_file(ec)) files.push_back(entry.path());
    return files;
}

}  // namespace

TEST(DebianLoginItems, RaiseNothingAboveInformation) {
    const fs::path home = fixtureRoot() / "debian-login-items";
    fs::remove_all(home);
    const auto locations = PersistenceMonitor::locations(home);
    fs::create_directories(locations.autostartFolder);
    fs::create_directories(locations.systemdUserFolder);
    std::vector<fs::path> copies;
    for (const auto& entry : filesIn("/etc/xdg/autostart", ".desktop")) {
        copies.push_back(locations.autostartFolder / entry.filename());
        fs::copy_file(entry, copies.back());
    }
    for (const char* kind : {".service", ".timer"})
        for (const auto& unit : filesIn("/usr/lib/systemd/user", kind)) {
            copies.push_back(locations.systemdUserFolder / unit.filename());
            fs::copy_file(unit, copies.back());
        }
    ASSERT_GE(copies.size(), 10u) << "the set-up installs desktop packages with login items";

    const auto tools = Inspector::Tools::inFolder(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/tools");
    for (const auto& file : copies) {
        const auto assessment = PersistenceAnalyzer::analyze(PersistenceMonitor::facts(file, home, tools), home.string());
        for (const auto& signal : assessment.signals())
            EXPECT_EQ(signal.severity(), Severity::info) << file.filename() << ": " << signal.title() << " — " << signal.detail();
    }
    fs::remove_all(home);
}
