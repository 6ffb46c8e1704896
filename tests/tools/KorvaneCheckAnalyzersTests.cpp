// korvane-check facts, launch-item --facts and profile --file: JSON (or lines) in, verdict out.
#include <gtest/gtest.h>

#include "ToolRunner.hpp"

using korvane::testing::runTool;

namespace {

std::vector<std::string> titles(const nlohmann::json& out) {
    std::vector<std::string> list;
    for (const auto& s : out["assessment"]["signals"]) list.push_back(s["title"]);
    return list;
}

const std::string kThreatList = KORVANE_FIXTURES "/example-threat-list.json";

}  // namespace

TEST(KorvaneCheckFacts, GradesDownloadFacts) {
    auto run = runTool(KORVANE_CHECK, {"facts"}, R"json({
        "fileName": "Zoom.dmg",
        "contents": [{"fileName": "Zoom.app",
                      "signature": {"isSigned": true, "isAdHoc": false, "gatekeeperAccepted": true,
                                    "teamID": "AB12CD34EF",
                                    "authority": "Developer ID Application: Example Ltd (AB12CD34EF)"}}]})json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["severity"], 2);
    EXPECT_EQ(titles(run.json()), std::vector<std::string>{"Zoom.app: Claims to be Zoom but is not from them"});
    EXPECT_EQ(run.json()["assessment"]["signals"][0]["detail"],
              "It is signed by Example Ltd. Fake Zoom installers are a common way to steal wallets and passwords.");

    auto listed = runTool(KORVANE_CHECK, {"--threat-list", kThreatList, "facts"},
                          R"({"fileName": "zoom-installer.pkg", "origins": []})");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(titles(listed.json()), std::vector<std::string>{"Known fake app: zoom-installer"});

    auto plain = runTool(KORVANE_CHECK, {"facts"}, R"({"fileName": "notes.txt"})");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.json()["severity"], 0);
    EXPECT_TRUE(plain.json()["assessment"]["signals"].empty());
}

TEST(KorvaneCheckFacts, BadInputIsAUsageError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"facts"}, ""},
        {{"facts"}, "{"},
        {{"facts"}, "[]"},
        {{"facts"}, R"({"fileName": 3})"},
        {{"facts"}, "{\"fileName\": \"a\xff.pkg\"}"},
        {{"facts"}, R"({"fileName": "a.app", "signature": {"isSigned": true}})"},
        {{"facts", "extra"}, R"({"fileName": "a"})"},
        {{"launch-item"}, R"({"plistPath": "/x"})"},
        {{"launch-item", "--facts"}, R"({"label": "x"})"},
        {{"launch-item", "--facts"}, R"({"plistPath": "/x", "arguments": "a b"})"},
        {{"launch-item", "--facts"}, R"({"plistPath": "/x", "programSignature": {"isAdHoc": false}})"},
        {{"launch-item", "--facts"}, R"({"plistPath": "/x", "home": 1})"},
        {{"profile"}, "alias a=b\n"},
        {{"profile", "--file"}, "alias a=b\n"},
    };
    for (const auto& [args, input] : cases) {
        auto run = runTool(KORVANE_CHECK, args, input);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args) << " " << input;
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
    }
    auto run = runTool(KORVANE_CHECK, {"facts"}, R"({"fileName": "a.dmg", "contents": [{"fileName": false}]})");
    EXPECT_NE(run.err.find("contents[0]"), std::string::npos) << run.err;
}

TEST(KorvaneCheckLaunchItem, GradesFactsWithTheGivenHome) {
    auto run = runTool(KORVANE_CHECK, {"--threat-list", kThreatList, "launch-item", "--facts"}, R"({
        "plistPath": "/Users/alice/Library/LaunchAgents/com.apple.sync.plist",
        "label": "com.apple.sync",
        "programPath": "~/Library/Application Support/.helper/agent",
        "keepAlive": true, "programExists": true,
        "programSignature": {"isSigned": false, "isAdHoc": false},
        "home": "/Users/alice"})");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["severity"], 2);
    EXPECT_EQ(titles(run.json()),
              (std::vector<std::string>{"Runs from a known malware location", "Pretends to be part of macOS",
                                        "Runs from a hidden folder", "Program is not signed by a developer",
                                        "Restarts itself when stopped"}));

    auto minimal = runTool(KORVANE_CHECK, {"launch-item", "--facts"},
                           R"({"plistPath": "/Library/LaunchDaemons/x.plist", "programPath": "/opt/x/bin/x"})");
    ASSERT_EQ(minimal.status, 0) << minimal.err;
    EXPECT_EQ(titles(minimal.json()), std::vector<std::string>{"Program no longer exists"});
    EXPECT_EQ(minimal.json()["severity"], 0);
}

TEST(KorvaneCheckProfile, GradesAddedLines) {
    auto alias = runTool(KORVANE_CHECK, {"profile", "--file", ".zshrc"}, "# added\nalias ll='ls -la'\n");
    ASSERT_EQ(alias.status, 0) << alias.err;
    EXPECT_EQ(titles(alias.json()), std::vector<std::string>{"Startup file changed"});
    EXPECT_EQ(alias.json()["assessment"]["signals"][0]["detail"], ".zshrc: alias ll='ls -la'");

    auto hooks = runTool(KORVANE_CHECK, {"profile", "--file", ".gitconfig"}, "[core]\n\thooksPath = ~/hooks");
    ASSERT_EQ(hooks.status, 0) << hooks.err;
    EXPECT_EQ(hooks.json()["severity"], 1);

    auto nothing = runTool(KORVANE_CHECK, {"profile", "--file", ".zshrc"}, "\n  \n# only a comment\n");
    ASSERT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_TRUE(nothing.json()["assessment"]["signals"].empty());

    auto bytes = runTool(KORVANE_CHECK, {"profile", "--file", ".zshrc"}, "export A=\xff\n");
    ASSERT_EQ(bytes.status, 0) << bytes.err;
    EXPECT_EQ(bytes.json()["assessment"]["signals"][0]["detail"], ".zshrc: export A=\xEF\xBF\xBD");
}
