// Entry of every application test: a private HOME and XDG folders in a temporary folder (so no
// test reads or writes the user's own), the offscreen Qt platform, and one QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <pwd.h>
#include <unistd.h>

#include "AppTest.hpp"

namespace {
// Set by main before any test runs; empty until then.
std::filesystem::path gHome;
}

const std::filesystem::path& testHome() { return gHome; }

const std::filesystem::path& fixtureRoot() {
    // Computed once on first use. A trailing slash is added so the prefix test matches whole
    // folders: a build in /tmp/x becomes "/tmp/x/" and is moved to the home folder.
    static const std::filesystem::path root = [] {
        const std::filesystem::path build(KORVANE_BINARY_DIR);
        const std::string path = build.string() + "/";
        for (const char* temporary : {"/tmp/", "/var/tmp/", "/private/tmp/", "/var/folders/", "/private/var/folders/"})
            if (path.rfind(temporary, 0) == 0) {
                const passwd* account = getpwuid(getuid());
                // If the account has no passwd entry, the fixtures go under /.
                return std::filesystem::path(account != nullptr ? account->pw_dir : "/") / "korvane-test-fixtures";
            }
        return build;
    }();
    return root;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // mkdtemp fills the XXXXXX in place; on failure the process exits with 2 before running any
    // test.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-app-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    gHome = pattern;
    const auto make = [](const char* variable, const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    };
    make("HOME", gHome);
    make("XDG_DATA_HOME", gHome / ".local/share");
    make("XDG_CONFIG_HOME", gHome / ".config");
    make("XDG_CACHE_HOME", gHome / ".cache");
    make("XDG_STATE_HOME", gHome / ".local/state");
    make("XDG_RUNTIME_DIR", gHome / "runtime");
    // The runtime folder is made owner-only, the mode XDG_RUNTIME_DIR is expected to have.
    std::filesystem::permissions(gHome / "runtime", std::filesystem::perms::owner_all);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int result = 0;
    {
        // The application is scoped so it is destroyed before the temporary home is removed.
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // Removal failures are ignored, so cleanup never changes the test result.
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
    return result;
}
