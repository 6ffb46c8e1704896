#include <gtest/gtest.h>

#include "ToolRunner.hpp"

using korvane::testing::runTool;
using nlohmann::json;

namespace {
const std::string kCheck = KORVANE_CHECK;
const std::string kThreatList = std::string(KORVANE_FIXTURES) + "/example-threat-list.json";
}  // namespace

TEST(CheckLink, PrintsTheVerdict) {
    auto run = runTool(kCheck, {"link", "https://zoom-meeting.example/j/88412039?pwd=Tx9m"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    EXPECT_EQ(j["url"], "https://zoom-meeting.example/j/88412039?pwd=Tx9m");
    EXPECT_EQ(j["host"], "zoom-meeting.example");
    EXPECT_EQ(j["registrableDomain"], "zoom-meeting.example");
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(j["isMeetingRelated"], true);
    EXPECT_EQ(j["isVerifiedOfficial"], false);
    EXPECT_EQ(j["brand"], "Zoom");
    ASSERT_EQ(j["assessment"]["signals"].size(), 2u);
    EXPECT_EQ(j["assessment"]["signals"][0],
              (json{{"severity", 2},
                    {"title", "Pretends to be Zoom"},
                    {"detail", "Zoom never uses zoom-meeting.example. Official domains: zoom.com, zoom.de, zoom.es."}}));
    EXPECT_EQ(j.size(), 8u);

    run = runTool(kCheck, {"link", "zoom.us/j/85512345678"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["severity"], 0);
    EXPECT_EQ(run.json()["isVerifiedOfficial"], true);

    run = runTool(kCheck, {"link", ""});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["brand"], nullptr);
    EXPECT_EQ(run.json()["host"], "");
    EXPECT_EQ(run.json()["assessment"]["signals"][0]["title"], "Link could not be read");
}

TEST(CheckLink, UsesTheThreatList) {
    auto run = runTool(kCheck, {"--threat-list", kThreatList, "link", "https://login.wallet-verify.example/seed"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["assessment"]["signals"][0]["title"], "Known scam domain");
    EXPECT_EQ(run.json()["brand"], "MetaMask");
}

TEST(CheckLink, BytesThatAreNotUTF8StillGiveJSON) {
    auto run = runTool(kCheck, {"link", "https://zo\xFFom.example/"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["severity"], 2);  // disguised characters
}

TEST(CheckLinks, ListsTheLinksInText) {
    const std::string text = "Call: www.zoom.us/j/1. Backup https://meet.google.com/abc, again www.zoom.us/j/1";
    auto run = runTool(kCheck, {"links", text});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json(), (json{"https://www.zoom.us/j/1", "https://meet.google.com/abc"}));

    run = runTool(kCheck, {"links", text, "--limit", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json(), (json{"https://www.zoom.us/j/1"}));

    run = runTool(kCheck, {"links", "nothing to see"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json(), json::array());

    std::string many;
    for (int i = 0; i < 15; ++i) many += "https://h" + std::to_string(i) + ".example ";
    run = runTool(kCheck, {"links", many});
    EXPECT_EQ(run.json().size(), 10u);
    run = runTool(kCheck, {"--threat-list", kThreatList, "links", many, "--limit", "0"});
    EXPECT_EQ(run.json(), json::array());
}

TEST(CheckLinks, UsageErrors) {
    const std::vector<std::vector<std::string>> calls = {
        {"link"},
        {"link", "a", "b"},
        {"link", "a", "--limit", "2"},
        {"links"},
        {"links", "text", "--limit"},
        {"links", "text", "--limit", "-1"},
        {"links", "text", "--limit", "ten"},
        {"links", "text", "--limit", "3x"},
        {"links", "text", "--limit", "99999999999999999999999"},
    };
    for (const auto& args : calls) {
        auto run = runTool(kCheck, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(run.out.empty()) << args.back();
        EXPECT_FALSE(run.err.empty()) << args.back();
    }
}

// Links that hid their real host or brand, and a plain one that stays quiet.
TEST(CheckLink, SchemelessAndLabelLookalikes) {
    struct Case {
        std::string link;
        int severity;
        std::string firstTitle;
    };
    const Case cases[] = {
        {"zoom.us@evil.example/j/1", 2, "Hides the real destination"},
        {"https://meet.googie.example.com/abc", 2, "Lookalike of Google Meet"},
        {"https://docs.example.org/guide", 0, ""},
    };
    for (const Case& c : cases) {
        auto run = runTool(kCheck, {"link", c.link});
        ASSERT_EQ(run.status, 0) << run.err;
        const json j = run.json();
        EXPECT_EQ(j["severity"], c.severity) << c.link;
        if (c.firstTitle.empty()) EXPECT_TRUE(j["assessment"]["signals"].empty()) << c.link;
        else EXPECT_EQ(j["assessment"]["signals"][0]["title"], c.firstTitle) << c.link;
    }
}
