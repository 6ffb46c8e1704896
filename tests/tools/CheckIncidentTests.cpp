// korvane-check incident on a temporary home and root: the report where asked, the JSON result,
// stopping the user's own dangerous items, and usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ToolRunner.hpp"

namespace fs = std::filesystem;
using korvane::testing::runTool;
using korvane::testing::TempDir;

namespace {

bool hasIncidentCommand() { return runTool(KORVANE_CHECK, {"--help"}).out.find("incident") != std::string::npos; }

TEST(CheckIncident, WritesTheReportAndPrintsTheResult) {
    if (!hasIncidentCommand()) GTEST_SKIP() << "built without the application";
    TempDir dir;
    const fs::path home = fs::path(dir.path()) / "home", root = fs::path(dir.path()) / "root", out = fs::path(dir.path()) / "out";
    const std::string agent = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>com.evil.a</string>"
                              "<key>ProgramArguments</key><array><string>/tmp/.x/a</string></array></dict></plist>";
    for (const fs::path& folder : {home / "Library/LaunchAgents", home / ".local/share", root / "Library/LaunchAgents", out})
        fs::create_directories(folder);
    std::ofstream(home / "Library/LaunchAgents/com.evil.a.plist") << agent;
    std::ofstream(root / "Library/LaunchAgents/com.evil.a.plist") << agent;
    std::ofstream(home / ".bash_history") << "ls\n";

    const auto run = runTool("/usr/bin/env", {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                              "KORVANE_ROOT=" + root.string(), KORVANE_CHECK, "incident", "--stop-suspicious",
                                              "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Collecting evidence: Background items"), std::string::npos);
    const auto j = run.json();
    EXPECT_EQ(fs::path(j["reportPath"].get<std::string>()).parent_path(), out);
    EXPECT_TRUE(fs::exists(j["reportPath"].get<std::string>()));
    EXPECT_EQ(j["stoppedItems"], nlohmann::json::array({"com.evil.a.plist"}));
    EXPECT_FALSE(fs::exists(home / "Library/LaunchAgents/com.evil.a.plist")) << "moved to the Trash";
    EXPECT_TRUE(fs::exists(root / "Library/LaunchAgents/com.evil.a.plist")) << "system items are never stopped";
    EXPECT_GE(j["dangerCount"].get<int>(), 2);
    EXPECT_EQ(j["summary"]["severity"], 2);
    EXPECT_EQ(j["summary"]["title"], "Incident check found " + std::to_string(j["dangerCount"].get<int>()) + " problems");
    const auto& first = j["items"].at(0);
    EXPECT_EQ(first["title"], "Background item: com.evil.a");
    EXPECT_EQ(first["severity"], 2);
    EXPECT_EQ(first["path"], (home / "Library/LaunchAgents/com.evil.a.plist").string());
    EXPECT_TRUE(j["duration"].is_number());
}

TEST(CheckIncident, UsageErrors) {
    if (!hasIncidentCommand()) GTEST_SKIP() << "built without the application";
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"incident", "extra"},
                                                 {"incident", "--out"},
                                                 {"incident", "--out", dir.file("missing")},
                                                 {"incident", "--bogus"}}) {
        const auto run = runTool(KORVANE_CHECK, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
