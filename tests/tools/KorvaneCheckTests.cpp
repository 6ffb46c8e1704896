// The frame of korvane-check: global options, usage errors and the threat-list command.
#include <gtest/gtest.h>

#include "ToolRunner.hpp"

using korvane::testing::runTool;
using korvane::testing::TempDir;

TEST(KorvaneCheck, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-command"},
        {"--no-such-option", "threat-list"},
        {"--threat-list"},
        {"threat-list", "unexpected"},
        {"threat-list", "--domain"},
    };
    for (const auto& args : cases) {
        auto run = runTool(KORVANE_CHECK, args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
    }
    auto help = runTool(KORVANE_CHECK, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("threat-list"), std::string::npos);
}

TEST(KorvaneCheck, ThreatListOption) {
    auto empty = runTool(KORVANE_CHECK, {"threat-list"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.json()["isEmpty"], true);
    EXPECT_EQ(empty.json()["published"], "0001-01-01T00:00:00Z");

    auto run = runTool(KORVANE_CHECK, {"--threat-list", KORVANE_FIXTURES "/example-threat-list.json", "threat-list",
                                       "--domain", "LOGIN.wallet-verify.example", "--registrable",
                                       "wallet-verify.example", "--address",
                                       " 0x000000000000000000000000000000000000DEAD "});
    ASSERT_EQ(run.status, 0) << run.err;
    auto j = run.json();
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["answers"]["domain"]["hit"], true);
    EXPECT_EQ(j["answers"]["domain"]["brand"], "MetaMask");
    EXPECT_EQ(j["answers"]["address"], "test entry");

    TempDir dir;
    for (const char* bad : {"{\"version\": 1, \"published\": \"2026-01-01\"}", "", "[]"}) {
        auto failed = runTool(KORVANE_CHECK, {"--threat-list", dir.write("bad.json", bad), "threat-list"});
        EXPECT_EQ(failed.status, 2) << bad;
        EXPECT_NE(failed.err.find("not a readable threat list"), std::string::npos) << failed.err;
    }
    auto missing = runTool(KORVANE_CHECK, {"--threat-list", dir.file("absent.json"), "threat-list"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

// A folder where a file belongs is a usage error like any other unreadable file.
TEST(KorvaneCheck, FolderGivenForAFile) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--threat-list", dir.path(), "threat-list"},
        {"address", "0x000000000000000000000000000000000000dEaD", "--book", dir.path()},
    };
    for (const auto& args : cases) {
        auto run = runTool(KORVANE_CHECK, args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(dir.path() + " is a folder"), std::string::npos) << run.err;
    }
}
