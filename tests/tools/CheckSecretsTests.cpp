// korvane-check text and korvane-check address.
#include <gtest/gtest.h>

#include "ToolRunner.hpp"

using korvane::testing::runTool;
using korvane::testing::TempDir;
using nlohmann::json;

namespace {
const std::string kCheck = KORVANE_CHECK;
const std::string kPhrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
const std::string kWif = "KwdMAjGmerYanjeui5SHS7JkmpZvVipYvB2LJGU1ZxJwYvP98617";
const std::string kHex = "4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318";
const std::string kEvm = "0x52908400098527886E0F7030069857D2E4169EE7";
const std::string kTron = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";

json entry(const std::string& id, const std::string& label, const std::string& chain, const std::string& value) {
    return {{"id", id}, {"label", label}, {"address", {{"chain", chain}, {"value", value}}}};
}
}  // namespace

TEST(CheckText, SecretsAndAddresses) {
    const std::string text =
        "backup: " + kPhrase + ".\nkey " + kWif + "\nprivate key " + kHex + "\npay " + kEvm + " or " + kTron + "\n";
    auto run = runTool(kCheck, {"text"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    EXPECT_EQ(j["secrets"],
              (json{{{"kind", "recoveryPhrase"},
                     {"severity", 2},
                     {"summary", "Recovery phrase (12 words, valid checksum)"},
                     {"wordCount", 12}},
                    {{"kind", "bitcoinWIF"}, {"severity", 2}, {"summary", "Bitcoin private key in plain text (WIF)"}},
                    {{"kind", "hexPrivateKey"}, {"severity", 2}, {"summary", "Private key in plain text (hex)"}}}));
    EXPECT_EQ(j["addresses"],
              (json{{{"chain", "Ethereum / EVM"}, {"value", kEvm}}, {{"chain", "Tron"}, {"value", kTron}}}));
    EXPECT_EQ(j["soleAddress"], nullptr);
    // Keys in the documented order.
    EXPECT_LT(run.out.find("\"secrets\""), run.out.find("\"addresses\""));
    EXPECT_LT(run.out.find("\"addresses\""), run.out.find("\"soleAddress\""));
    // The secrets themselves never reach the output.
    for (const std::string& secret :
         {kPhrase, kWif, kHex, kPhrase.substr(0, 20), kWif.substr(10, 20), kHex.substr(20, 20)})
        EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
}

TEST(CheckText, SoleAddressLimitAndOddInput) {
    auto run = runTool(kCheck, {"text"}, "  " + kTron + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["soleAddress"], (json{{"chain", "Tron"}, {"value", kTron}}));
    EXPECT_EQ(run.json()["secrets"], json::array());

    std::string many;
    for (int i = 0; i < 30; ++i) many += "0x" + std::string(38, 'a') + (i < 10 ? "0" : "") + std::to_string(i) + "\n";
    run = runTool(kCheck, {"text"}, many);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["addresses"].size(), 20u);

    run = runTool(kCheck, {"text"}, std::string("abandon \xFF\xFE zoo\0 ok", 18));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["addresses"], json::array());

    run = runTool(kCheck, {"text"}, "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json(), (json{{"secrets", json::array()}, {"addresses", json::array()}, {"soleAddress", nullptr}}));
}

TEST(CheckAddress, AgainstABook) {
    TempDir dir;
    const std::string saved = "0x52908400098527886e0f7030069857d2e4169ee7";
    std::string poisoned = saved;
    poisoned[20] = 'f';
    const json book =
        json::array({entry("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "Cold wallet", "Ethereum / EVM", saved),
                     entry("0A7B8F8E-2C43-4E56-9A0B-1C2D3E4F5A6B", "Exchange", "Tron", kTron)});
    const std::string file = dir.write("address-book.json", book.dump());

    auto run = runTool(kCheck, {"address", " " + kEvm + "\n", "--book", file});
    ASSERT_EQ(run.status, 0) << run.err;
    json j = run.json();
    EXPECT_EQ(j["address"], (json{{"chain", "Ethereum / EVM"}, {"value", kEvm}}));
    EXPECT_EQ(j["severity"], 0);
    EXPECT_EQ(j["assessment"]["signals"][0]["title"], "Saved address: Cold wallet");
    EXPECT_EQ(j["matchedEntry"], book[0]);
    EXPECT_EQ(j["impersonatedEntry"], nullptr);
    EXPECT_LT(run.out.find("\"severity\""), run.out.find("\"matchedEntry\""));

    run = runTool(kCheck, {"address", "--book", file, poisoned});
    ASSERT_EQ(run.status, 0) << run.err;
    j = run.json();
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(j["assessment"]["signals"][0]["title"], "Looks like Cold wallet but is a different address");
    EXPECT_EQ(j["matchedEntry"], nullptr);
    EXPECT_EQ(j["impersonatedEntry"], book[0]);

    run = runTool(kCheck, {"address", "So11111111111111111111111111111111111111112"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["assessment"]["signals"][0], (json{{"severity", 0},
                                                            {"title", "Not in your address book"},
                                                            {"detail", "Solana address So1111\u2026111112"}}));
}

TEST(CheckAddress, Errors) {
    TempDir dir;
    const std::string good = dir.write("good.json", "[]");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"address"}, "usage"},
        {{"address", kEvm, kTron}, "usage"},
        {{"address", kEvm + " " + kTron}, "not exactly one wallet address"},
        {{"address", kWif}, "not exactly one wallet address"},
        {{"address", "hello"}, "not exactly one wallet address"},
        {{"address", kEvm, "--book"}, "needs a value"},
        {{"address", kEvm, "--book", dir.file("missing.json")}, "cannot read"},
        {{"address", kEvm, "--book", dir.write("object.json", "{}")}, "not an address book"},
        {{"address", kEvm, "--book", dir.write("broken.json", "[{\"id\": ")}, "not an address book"},
        {{"address", kEvm, "--book",
          dir.write("noid.json", R"([{"label":"x","address":{"chain":"Tron","value":"T"}}])")},
         "not an address book"},
        {{"address", kEvm, "--book",
          dir.write(
              "chain.json",
              R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","label":"x","address":{"chain":"Ethereum","value":"T"}}])")},
         "not an address book"},
        {{"address", kEvm, "--book", good, "--extra"}, "unknown option"},
    };
    for (const auto& [args, message] : cases) {
        auto run = runTool(kCheck, args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(kWif), std::string::npos);
    }
    EXPECT_EQ(runTool(kCheck, {"text", "extra"}).status, 2);
}
