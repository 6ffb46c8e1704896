#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "AnalyzerTestSupport.hpp"
#include "core/LaunchItemFacts.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/PlistValue.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

const std::string kHome = "/Users/alice";
const std::string kUserAgent = "/Users/alice/Library/LaunchAgents/item.plist";
const std::string kDaemon = "/Library/LaunchDaemons/item.plist";
const std::string kGoogleAuthority = "Developer ID Application: Google LLC (EQHXZ8M8AV)";

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Property-list values

TEST(PlistValue, KindsAndAccessors) {
    using K = PlistValue::Kind;
    const std::vector<std::pair<PlistValue, K>> cases = {
        {PlistValue(), K::dictionary},         {PlistValue(Array{}), K::array},
        {PlistValue("text"), K::string},       {PlistValue(std::string_view("v")), K::string},
        {PlistValue(-3), K::integer},          {PlistValue(7u), K::integer},
        {PlistValue(2.5), K::real},            {PlistValue(true), K::boolean},
        {PlistValue(Date{12}), K::date},       {PlistValue(PlistValue::Data{1, 2}), K::data},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first.kind(), cases[i].second) << i;

    // A string literal is a string, never a Boolean.
    EXPECT_EQ(*PlistValue("yes").asString(), "yes");
    EXPECT_EQ(PlistValue("yes").asBoolean(), nullptr);
    EXPECT_EQ(PlistValue(1).asBoolean(), nullptr);
    EXPECT_EQ(PlistValue(-3).asInteger(), -3);
    EXPECT_EQ(PlistValue(-3).asUnsignedInteger(), std::nullopt);

    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(PlistValue(huge).kind(), K::integer);
    EXPECT_EQ(PlistValue(huge).asUnsignedInteger(), huge);
    EXPECT_EQ(PlistValue(huge).asInteger(), std::nullopt);
    EXPECT_EQ(PlistValue(std::uint64_t{5}), PlistValue(5));
    EXPECT_NE(PlistValue(1), PlistValue(true));

    const PlistValue dict(Dict{{"Label", "x"}, {"Nested", Dict{{"a", Array{1, "b"}}}}});
    ASSERT_NE(dict.find("Label"), nullptr);
    EXPECT_EQ(*dict.find("Label")->asString(), "x");
    EXPECT_EQ(dict.find("Missing"), nullptr);
    EXPECT_EQ(PlistValue("x").find("Label"), nullptr);
    EXPECT_EQ(dict.find("Nested")->find("a")->asArray()->size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Facts from a property list

TEST(LaunchItemFacts, FromPropertyList) {
    struct Case {
        std::string label;
        PlistValue plist;
        LaunchItemFacts expected;
    };
    const Case cases[] = {
        {"everything",
         Dict{{"Label", "com.example.agent"},
              {"Program", "/opt/example/agent"},
              {"ProgramArguments", Array{"/opt/example/agent", "--daemon"}},
              {"RunAtLoad", true},
              {"KeepAlive", false}},
         {kUserAgent, "com.example.agent", "/opt/example/agent", {"/opt/example/agent", "--daemon"}, true, false, false,
          std::nullopt}},
        {"program from the first argument", Dict{{"ProgramArguments", Array{"/bin/sh", "-c", "echo hi"}}},
         {kUserAgent, std::nullopt, "/bin/sh", {"/bin/sh", "-c", "echo hi"}, false, false, false, std::nullopt}},
        {"keep-alive conditions count as keep-alive",
         Dict{{"KeepAlive", Dict{{"SuccessfulExit", false}}}, {"RunAtLoad", true}},
         {kUserAgent, std::nullopt, std::nullopt, {}, true, true, false, std::nullopt}},
        {"an empty condition dictionary too", Dict{{"KeepAlive", Dict{}}},
         {kUserAgent, std::nullopt, std::nullopt, {}, false, true, false, std::nullopt}},
        {"wrong types read as missing",
         Dict{{"Label", 5}, {"Program", Array{"x"}}, {"RunAtLoad", "true"}, {"KeepAlive", 1}},
         {kUserAgent, std::nullopt, std::nullopt, {}, false, false, false, std::nullopt}},
        {"a list with a non-string is no list", Dict{{"ProgramArguments", Array{"/bin/sh", 1}}},
         {kUserAgent, std::nullopt, std::nullopt, {}, false, false, false, std::nullopt}},
        {"an empty list gives no program", Dict{{"ProgramArguments", Array{}}},
         {kUserAgent, std::nullopt, std::nullopt, {}, false, false, false, std::nullopt}},
        {"Program wins over the arguments", Dict{{"Program", ""}, {"ProgramArguments", Array{"/bin/zsh"}}},
         {kUserAgent, std::nullopt, "", {"/bin/zsh"}, false, false, false, std::nullopt}},
        {"a root that is no dictionary", PlistValue(Array{"Label"}),
         {kUserAgent, std::nullopt, std::nullopt, {}, false, false, false, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(LaunchItemFacts::from(c.plist, kUserAgent), c.expected) << c.label;
}

TEST(LaunchItemFacts, DomainAndDisplayName) {
    struct Case {
        std::string plistPath;
        std::optional<std::string> label;
        bool userDomain;
        std::string displayName;
    };
    const Case cases[] = {
        {kUserAgent, "com.example.agent", true, "com.example.agent"},
        {kUserAgent, std::nullopt, true, "item.plist"},
        {"/Library/LaunchAgents/a.plist", std::nullopt, false, "a.plist"},
        {kDaemon, "", false, ""},
        {"/users/alice/Library/LaunchAgents/a.plist", std::nullopt, false, "a.plist"},  // case-sensitive
        {"/Users/alice/Library/LaunchDaemons/a.plist", std::nullopt, false, "a.plist"},
    };
    for (const Case& c : cases) {
        LaunchItemFacts facts;
        facts.plistPath = c.plistPath;
        facts.label = c.label;
        EXPECT_EQ(facts.isUserDomain(), c.userDomain) << c.plistPath;
        EXPECT_EQ(facts.displayName(), c.displayName) << c.plistPath;
    }
}

TEST(PersistenceAnalyzer, Interpreters) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/bin/sh", true},          {"/usr/bin/python3.11", true}, {"/bin/ZSH", true},
        {"/usr/local/bin/node18", true}, {"/usr/bin/env", true},   {"curl", true},
        {"/usr/bin/pythonw", false}, {"/Applications/Zoom.app/Contents/MacOS/zoom.us", false},
        {"/usr/bin/bun/", true},    {"3.bash.1", true},            {"", false},
        {"/opt/x/12", false},       {"/usr/bin/python3-config", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(PersistenceAnalyzer::isInterpreter(path), expected) << path;
    EXPECT_EQ(PersistenceAnalyzer::interpreters().size(), 16u);
}

// ---------------------------------------------------------------------------------------------
// Grading one background item (the branch for scripts at login is in the integration suite)

class PersistenceAnalysis : public WithThreatList {};

TEST_F(PersistenceAnalysis, NamesLocationsAndPrograms) {
    const SignatureInfo google = developer("EQHXZ8M8AV", kGoogleAuthority);
    const SignatureInfo example = developer("AB12CD34EF", "Developer ID Application: Example Ltd (AB12CD34EF)");
    SignatureInfo googleByAuthority = developer("OTHERTEAM", kGoogleAuthority);
    SignatureInfo teamOnly = developer("AB12CD34EF", std::nullopt, std::nullopt);
    SignatureInfo anonymous = developer(std::nullopt, std::nullopt, true);
    struct Case {
        std::string label;
        LaunchItemFacts facts;
        Rows expected;
    };
    const Case cases[] = {
        {"google updater signed by its team",
         {kUserAgent, "com.google.keystone.agent", "/Users/alice/Library/Google/GoogleSoftwareUpdate/ksadmin", {}, true,
          false, true, google},
         {{I, "Signed by Google LLC"}, {I, "Starts at every login"}}},
        {"google updater signed with Google's certificate name",
         {kUserAgent, "com.google.GCMD.x", "/Applications/x", {}, false, false, true, googleByAuthority},
         {{I, "Signed by Google LLC"}}},
        {"google updater without a signature",
         {kUserAgent, "Com.Google.Keystone.Agent", "/Applications/x", {}, false, false, false, std::nullopt},
         {{D, "Pretends to be the Google updater"}, {I, "Program no longer exists"}}},
        {"google updater signed by someone else",
         {kUserAgent, "com.google.keystone", "/Applications/x", {}, false, false, true, example},
         {{D, "Pretends to be the Google updater"}, {I, "Signed by Example Ltd"}}},
        {"apple name in a user's agents folder",
         {kUserAgent, "com.apple.update", "/Applications/x", {}, false, false, true, example},
         {{D, "Pretends to be part of macOS"}, {I, "Signed by Example Ltd"}}},
        {"apple name among the daemons", {kDaemon, "COM.APPLE.update", std::nullopt, {}, false, false, false, std::nullopt},
         {{C, "Pretends to be part of macOS"}}},
        {"temporary program", {kUserAgent, "x", "/private/tmp/run", {}, false, false, true, example},
         {{D, "Runs from a temporary or shared folder"}, {I, "Signed by Example Ltd"}}},
        {"temporary argument, relative arguments never looked at",
         {kUserAgent, "x", "/Applications/x", {"/Applications/x", "tmp/", "--dir=/tmp/x", "/tmp/payload"}, false, false,
          true, example},
         {{D, "Runs from a temporary or shared folder"}, {I, "Signed by Example Ltd"}}},
        {"hidden folder in the home", {kUserAgent, "x", "~/.helper/agent", {}, false, false, true, example},
         {{D, "Runs from a hidden folder"}, {I, "Signed by Example Ltd"}}},
        {"a standard per-user folder hides nothing",
         {kUserAgent, "x", "~/.local/share/JetBrains/Toolbox/bin/jetbrains-toolbox", {}, false, false, true, example},
         {{I, "Signed by Example Ltd"}}},
        {"a dot-folder inside a standard one does",
         {kUserAgent, "x", "~/.local/share/.x/agent", {}, false, false, true, example},
         {{D, "Runs from a hidden folder"}, {I, "Signed by Example Ltd"}}},
        {"hidden folder inside a temporary one", {kUserAgent, "x", "/private/tmp/.cache/agent", {}, false, false, true, example},
         {{D, "Runs from a temporary or shared folder"}, {D, "Runs from a hidden folder"}, {I, "Signed by Example Ltd"}}},
        {"dot components that hide nothing", {kUserAgent, "x", "/Applications/./x/../y", {}, false, false, true, example},
         {{I, "Signed by Example Ltd"}}},
        {"homebrew service",
         {kUserAgent, "homebrew.mxcl.postgresql", "/opt/homebrew/opt/postgresql/bin/postgres", {}, true, true, true,
          std::nullopt},
         {{I, "Homebrew service"}, {I, "Restarts itself when stopped"}}},
        {"homebrew path under another label falls through",
         {kUserAgent, "com.example.pg", "/opt/homebrew/bin/postgres", {}, false, false, true, std::nullopt}, {}},
        {"homebrew label is case-sensitive",
         {kUserAgent, "Homebrew.x", "/usr/local/bin/x", {}, false, false, false, std::nullopt},
         {{I, "Program no longer exists"}}},
        {"unsigned program kept alive",
         {kUserAgent, "x", "/Applications/x", {}, false, true, true, SignatureInfo::unsignedFile()},
         {{D, "Program is not signed by a developer"}, {I, "Restarts itself when stopped"}}},
        {"ad hoc program started at login", {kUserAgent, "x", "/Applications/x", {}, true, false, true, adHoc()},
         {{C, "Program is not signed by a developer"}, {I, "Starts at every login"}}},
        {"signed, Gatekeeper not asked, team only", {kUserAgent, "x", "/Applications/x", {}, false, false, true, teamOnly},
         {{I, "Signed by AB12CD34EF"}}},
        {"signed by nobody named", {kUserAgent, "x", "/Applications/x", {}, false, false, true, anonymous},
         {{I, "Signed by a developer"}}},
        {"not notarized",
         {kUserAgent, "x", "/Applications/x", {}, false, false, true,
          developer("AB12CD34EF", std::nullopt, false)},
         {{C, "Program is not notarized"}}},
        {"missing program", {kUserAgent, "x", "/Applications/Gone.app/Contents/MacOS/gone", {}, true, true, false, std::nullopt},
         {{I, "Program no longer exists"}, {I, "Restarts itself when stopped"}}},
        {"existing program without a signature", {kUserAgent, "x", "/Applications/x", {}, false, false, true, std::nullopt}, {}},
        {"nothing at all", {kUserAgent, std::nullopt, std::nullopt, {}, false, false, false, std::nullopt}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(PersistenceAnalyzer::analyze(c.facts, kHome)), c.expected) << c.label;
}

TEST_F(PersistenceAnalysis, Details) {
    LaunchItemFacts facts{kUserAgent, "com.apple.x", "/private/tmp/.x/agent", {}, false, true, true,
                          SignatureInfo::unsignedFile()};
    const auto signals = PersistenceAnalyzer::analyze(facts, kHome).signals();
    ASSERT_EQ(signals.size(), 5u);
    EXPECT_EQ(signals[0].detail(),
              "Apple does not install background items named com.apple.x in this folder. Malware uses Apple names to "
              "blend in.");
    EXPECT_EQ(signals[1].detail(),
              "/private/tmp/.x/agent is a place where malware is dropped. Real apps run from /Applications or their own "
              "support folder.");
    EXPECT_EQ(signals[2].detail(), "/private/tmp/.x/agent is hidden from Finder on purpose.");
    EXPECT_EQ(signals[3].detail(),
              "/private/tmp/.x/agent has no developer signature. Legitimate background helpers are signed.");
    EXPECT_EQ(signals[4], Signal(I, "Restarts itself when stopped", ""));

    facts = {kUserAgent, "com.google.keystone.x", "/Applications/x", {}, false, false, false, std::nullopt};
    EXPECT_EQ(PersistenceAnalyzer::analyze(facts, kHome).signals()[0].detail(),
              "Items named com.google.keystone.x must be signed by Google. This one is not. MacSync malware installs "
              "itself under exactly this name.");
    EXPECT_EQ(PersistenceAnalyzer::analyze(facts, kHome).signals()[1].detail(),
              "/Applications/x is missing. The item is probably left over from an uninstalled app.");
}

TEST_F(PersistenceAnalysis, ThreatListLabelsAndLocations) {
    ThreatList list;
    list.malwareLabels = {entry("com.malsync.agent")};
    list.malwarePaths = {entry("~/Library/Application Support/.helper"), entry("/Library/Caches/com.x")};
    install(list);
    struct Case {
        std::string label;
        LaunchItemFacts facts;
        std::string home;
        Rows expected;
    };
    const Case cases[] = {
        {"label, compared ignoring case", {kDaemon, "COM.MalSync.Agent", std::nullopt, {}, false, false, false, std::nullopt},
         kHome, {{D, "Label used by active malware"}}},
        {"program under a listed home folder, written with ~",
         {kUserAgent, "x", "~/Library/Application Support/.helper/run", {}, false, false, true, std::nullopt}, kHome,
         {{D, "Runs from a known malware location"}, {D, "Runs from a hidden folder"}}},
        {"the same written out", {kUserAgent, "x", "/Users/alice/Library/Application Support/.helper", {}, false, false, true, std::nullopt},
         kHome, {{D, "Runs from a known malware location"}, {D, "Runs from a hidden folder"}}},
        {"another user's home does not match",
         {kUserAgent, "x", "/Users/bob/Library/Application Support/.helper/run", {}, false, false, true, std::nullopt},
         kHome, {{D, "Runs from a hidden folder"}}},
        {"the home passed in decides", {kUserAgent, "x", "~/Library/Application Support/.helper/run", {}, false, false, true, std::nullopt},
         "/home/bob", {{D, "Runs from a known malware location"}, {D, "Runs from a hidden folder"}}},
        {"an argument, first hit only",
         {kUserAgent, "x", "/Applications/x", {"/Library/Caches/com.x/a", "~/Library/Application Support/.helper"}, false,
          false, true, std::nullopt},
         kHome, {{D, "Runs from a known malware location"}, {D, "Runs from a temporary or shared folder"}, {D, "Runs from a hidden folder"}}},
        {"~user is not the user's home", {kUserAgent, "x", "~alice/Library/Application Support/.helper", {}, false, false, true, std::nullopt},
         kHome, {{D, "Runs from a hidden folder"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(PersistenceAnalyzer::analyze(c.facts, c.home)), c.expected) << c.label;

    LaunchItemFacts listed{kUserAgent, "com.malsync.agent", "/Library/Caches/com.x/a", {}, false, false, true, std::nullopt};
    const auto signals = PersistenceAnalyzer::analyze(listed, kHome).signals();
    EXPECT_EQ(signals[0].detail(), "com.malsync.agent is on the Korvane threat list. Remove it and run the incident check.");
    EXPECT_EQ(signals[1].detail(), "/Library/Caches/com.x is on the Korvane threat list.");
}
