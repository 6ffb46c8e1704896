// The secret detector against the reference libraries: BIP-39 checksums as python3-mnemonic
// computes them, and keys encoded by python3-base58. The vectors are generated afresh by
// reference_vectors.py under the system Python on every run.
#include <gtest/gtest.h>

#include <map>

#include "ToolRunner.hpp"
#include "core/Json.hpp"
#include "core/SecretDetector.hpp"

using korvane::testing::runTool;
using namespace korvane;

namespace {

const nlohmann::json& vectors() {
    static const nlohmann::json v = [] {
        auto run = runTool("/usr/bin/python3",
                           {KORVANE_SOURCE_DIR "/tests/tools/reference_vectors.py", "20261212", "2000", "200"});
        if (run.status != 0) {
            ADD_FAILURE() << "reference vectors (python3-mnemonic, python3-base58) failed: " << run.err;
            return nlohmann::json::object({{"phrases", nlohmann::json::array()}, {"keys", nlohmann::json::array()}});
        }
        return nlohmann::json::parse(run.out);
    }();
    return v;
}

std::vector<std::string> split(const std::string& phrase) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= phrase.size()) {
        std::size_t j = phrase.find(' ', i);
        if (j == std::string::npos) j = phrase.size();
        out.push_back(phrase.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

}  // namespace

TEST(SecretReference, ChecksumAgreesWithMnemonic) {
    const auto& phrases = vectors().at("phrases");
    ASSERT_GE(phrases.size(), 20000u);
    std::map<std::pair<std::size_t, bool>, int> counts;
    for (const auto& p : phrases) {
        const std::string phrase = p.at(0);
        const bool valid = p.at(1);
        const auto words = split(phrase);
        ASSERT_EQ(SecretDetector::checksumValid(words), valid) << phrase;
        ++counts[{words.size(), valid}];
        if (valid) {
            // Found in text, never shown.
            const auto findings = SecretDetector::scan("Backup:\n" + phrase + "\n");
            ASSERT_EQ(findings.size(), 1u) << phrase;
            EXPECT_EQ(findings[0].kind, SecretFinding::Kind::recoveryPhrase);
            EXPECT_EQ(findings[0].wordCount, static_cast<int>(words.size()));
            EXPECT_EQ(Json::dump(toJson(findings[0])).find(words[0] + " " + words[1]), std::string::npos);
        }
    }
    // Every length, valid and (with one word changed) mostly invalid.
    for (std::size_t n : {12u, 15u, 18u, 21u, 24u}) {
        EXPECT_GE((counts[{n, true}]), 2000) << n;
        EXPECT_GE((counts[{n, false}]), 1000) << n;
    }
}

TEST(SecretReference, KeysFromBase58) {
    const auto& keys = vectors().at("keys");
    ASSERT_GE(keys.size(), 3000u);
    int found = 0, rejected = 0;
    for (const auto& k : keys) {
        const std::string text = k.at(0);
        const auto findings = SecretDetector::scan(text);
        if (k.at(1).is_null()) {
            ASSERT_TRUE(findings.empty()) << text;
            ++rejected;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << text;
        const SecretFinding& f = findings[0];
        EXPECT_EQ(secretKind::rawValue(f.kind), k.at(1).get<std::string>()) << text;
        if (f.kind == SecretFinding::Kind::extendedPrivateKey)
            EXPECT_EQ(f.summary, "Wallet master private key in plain text (" + k.at(2).get<std::string>() + ")");
        else
            EXPECT_EQ(f.summary, "Bitcoin private key in plain text (WIF)");
        const Signal s = f.signal();
        for (const std::string& shown : {Json::dump(toJson(f)), s.title(), s.detail()})
            ASSERT_EQ(shown.find(text.substr(4, 12)), std::string::npos) << shown;
        ++found;
    }
    EXPECT_GE(found, 200 * 10);
    EXPECT_GE(rejected, 200 * 10);
}
