#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AnalyzerTestSupport.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/Json.hpp"
#include "core/KnownPublishers.hpp"
#include "core/Path.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

DownloadFacts file(std::string name, std::optional<SignatureInfo> signature = std::nullopt) {
    DownloadFacts f;
    f.fileName = std::move(name);
    f.signature = std::move(signature);
    return f;
}

DownloadFacts image(std::string name, std::optional<std::vector<DownloadFacts>> contents) {
    DownloadFacts f = file(std::move(name));
    f.contents = std::move(contents);
    return f;
}

const std::string kZoomAuthority = "Developer ID Application: Zoom Video Communications, Inc. (BJ4HAAB9B3)";
const std::string kExampleAuthority = "Developer ID Application: Example Ltd (AB12CD34EF)";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names, extensions and developer names

TEST(DownloadFacts, FileExtensionFollowsThePathExtensionRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zoom Installer.pkg", "pkg"}, {"backup.tar.GZ", "gz"},    {".zshrc", ""},      {"README", ""},
        {"trailing.", ""},             {"Tool.app/", "app"},        {"dir.d/file", ""},  {"..hidden", "hidden"},
        {"/Volumes/Zoom/Zoom.app", "app"}, {"Ünïcode.DMG", "dmg"},  {"", ""},
    };
    for (const auto& [name, ext] : cases) EXPECT_EQ(file(name).fileExtension(), ext) << name;
}

TEST(DownloadFacts, NameWithoutExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zoom Installer.pkg", "Zoom Installer"}, {"a.tar.gz", "a.tar"}, {".zshrc", ".zshrc"},
        {"Tool.app/", "Tool"},                    {"dir.d/file", "dir.d/file"}, {"x.", "x"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(Path::deletingExtension(path), expected) << path;
}

TEST(SignatureInfo, DeveloperNameFromTheAuthority) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"Developer ID Application: Example Ltd (AB12CD34EF)", "Example Ltd"},
        {"  Plain Name\t", "Plain Name"},
        {": (X)", std::nullopt},
        {"A: B: C (x) (Y)", "B: C (x)"},  // first ":" and last "("
        {"Apple Development: dev@example.com (Q1W2E3)", "dev@example.com"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [authority, expected] : cases) {
        SignatureInfo s;
        s.authority = authority;
        EXPECT_EQ(s.developerName(), expected) << authority.value_or("(absent)");
    }
}

TEST(SignatureInfo, JsonFormOmitsAbsentFieldsAndReadsStrictly) {
    EXPECT_EQ(SignatureInfo::unsignedFile().toJson(), nlohmann::json::parse(R"({"isSigned":false,"isAdHoc":false})"));
    const SignatureInfo full = developer("AB12CD34EF", kExampleAuthority, false);
    SignatureInfo withIdentifier = full;
    withIdentifier.identifier = "com.example.tool";
    EXPECT_EQ(SignatureInfo::fromJson(withIdentifier.toJson()), withIdentifier);
    EXPECT_EQ(std::hash<SignatureInfo>{}(full), std::hash<SignatureInfo>{}(SignatureInfo::fromJson(full.toJson())));
    EXPECT_NE(full, withIdentifier);

    // null reads as absent; unknown keys are ignored
    EXPECT_EQ(SignatureInfo::fromJson(nlohmann::json::parse(
                  R"({"isSigned":false,"isAdHoc":false,"teamID":null,"extra":1})")),
              SignatureInfo::unsignedFile());
    for (const char* bad : {R"({"isAdHoc":false})", R"({"isSigned":1,"isAdHoc":false})",
                            R"({"isSigned":true,"isAdHoc":false,"teamID":7})",
                            R"({"isSigned":true,"isAdHoc":false,"gatekeeperAccepted":"yes"})", "[]"})
        EXPECT_THROW(SignatureInfo::fromJson(nlohmann::json::parse(bad)), DecodeError) << bad;
}

TEST(DownloadAnalyzer, ExtensionSets) {
    using namespace DownloadAnalyzer;
    struct Case {
        std::string_view ext;
        bool watched, partial;
    };
    const Case cases[] = {{"app", true, false},  {"mpkg", true, false},  {"command", true, false},
                          {"py", true, false},   {"sparseimage", true, false}, {"7z", true, false},
                          {"jar", true, false},  {"txt", false, false},  {"crdownload", false, true},
                          {"tmp", false, true},  {"PKG", false, false}, {"deb", true, false},
                          {"appimage", true, false}, {"desktop", true, false}, {"flatpakref", true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(watchedExtensions().contains(c.ext), c.watched) << c.ext;
        EXPECT_EQ(partialExtensions().contains(c.ext), c.partial) << c.ext;
    }
    EXPECT_EQ(watchedExtensions().size(), 3u + 11u + 4u + 7u + 8u + 1u);
}

// ---------------------------------------------------------------------------------------------
// Publishers

TEST(KnownPublishers, ClaimsInTableOrder) {
    const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
        {"zoom installer ", "Zoom"},
        {"SteamSetup", "Microsoft Teams"},  // "teams" inside "steamsetup"
        {"slack zoom helper", "Zoom"},      // table order, not position in the name
        {"Ledger_Live-2.80", "Ledger Live"},
        {"MT5 Terminal", "MetaTrader"},
        {"google chrome ", "Google Chrome"},
        {"chrome", std::nullopt},
        {"werkbit ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, product] : cases) {
        const KnownPublisher* claimed = KnownPublishers::claimed(name);
        EXPECT_EQ(claimed ? std::optional(claimed->product) : std::nullopt, product) << name;
    }
    EXPECT_EQ(KnownPublishers::all().size(), 15u);
    EXPECT_EQ(KnownPublishers::all().back().product, "Brave");
    EXPECT_EQ(KnownPublishers::nonExistentApps().size(), 6u);
}

TEST(KnownPublishers, MatchesByTeamThenByOrganization) {
    const KnownPublisher& zoom = KnownPublishers::all().front();
    const KnownPublisher& telegram = *KnownPublishers::claimed("telegram");
    struct Case {
        const KnownPublisher* publisher;
        SignatureInfo signature;
        bool matches;
    };
    const Case cases[] = {
        {&zoom, developer("BJ4HAAB9B3", std::nullopt), true},
        {&zoom, developer("XXXXXXXXXX", std::nullopt), false},
        {&zoom, developer("XXXXXXXXXX", "Developer ID Application: ZOOM VIDEO COMMUNICATIONS (X)"), true},
        {&zoom, developer(std::nullopt, "Developer ID Application: Zoom Helper Ltd (X)"), false},
        {&telegram, developer("ANYTEAM", "Developer ID Application: Telegram FZ-LLC (6N38VWS5BX)"), true},
        {&telegram, developer(std::nullopt, std::nullopt), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.publisher->matches(c.signature), c.matches)
            << c.publisher->product << " " << c.signature.authority.value_or("-");
}

// ---------------------------------------------------------------------------------------------
// Signature grading

class SignatureSignals : public WithThreatList {};

TEST_F(SignatureSignals, EveryBranch) {
    struct Case {
        std::string name;
        SignatureInfo signature;
        Rows expected;
    };
    const Case cases[] = {
        // no claim, no meeting word
        {"setup ", developer("AB12CD34EF", kExampleAuthority), {{I, "Notarized by Apple, signed by Example Ltd"}}},
        {"setup ", developer("AB12CD34EF", std::nullopt), {{I, "Notarized by Apple, signed by an identified developer"}}},
        {"setup ", developer("AB12CD34EF", kExampleAuthority, false), {{D, "macOS would block this"}}},
        {"setup ", developer("AB12CD34EF", kExampleAuthority, std::nullopt), {}},
        {"setup ", SignatureInfo::unsignedFile(), {{D, "Not signed by any developer"}}},
        {"setup ", adHoc(), {{D, "Not signed by a real developer"}}},
        // meeting words
        {"interview tool ", SignatureInfo::unsignedFile(),
         {{D, "Not signed by any developer"}, {D, "Unknown meeting or interview app"}}},
        {"interview tool ", developer("AB12CD34EF", kExampleAuthority), {{C, "Unknown meeting or interview app"}}},
        {"huddle ", developer("AB12CD34EF", kExampleAuthority, std::nullopt),
         {{D, "Unknown meeting or interview app"}}},
        {"recruiter call ", developer("AB12CD34EF", kExampleAuthority, false),
         {{D, "macOS would block this"}, {D, "Unknown meeting or interview app"}}},
        // claimed products
        {"zoom ", developer("BJ4HAAB9B3", kZoomAuthority), {{I, "Genuine Zoom, signed by Zoom Video Communications, Inc."}}},
        {"zoom ", developer("BJ4HAAB9B3", std::nullopt), {{I, "Genuine Zoom, signed by Zoom Video Communications"}}},
        {"zoom ", developer("AB12CD34EF", kExampleAuthority), {{D, "Claims to be Zoom but is not from them"}}},
        {"zoom ", adHoc(), {{D, "Not signed by a real developer"}, {D, "Claims to be Zoom but is not from them"}}},
        {"zoom meeting ", developer("BJ4HAAB9B3", kZoomAuthority, false),
         {{D, "macOS would block this"}, {I, "Genuine Zoom, signed by Zoom Video Communications, Inc."}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(DownloadAnalyzer::signatureSignals(c.signature, c.name)), c.expected) << c.name;
}

TEST_F(SignatureSignals, Details) {
    auto genuine = DownloadAnalyzer::signatureSignals(developer("BJ4HAAB9B3", kZoomAuthority), "zoom ");
    ASSERT_EQ(genuine.size(), 1u);
    EXPECT_EQ(genuine[0].detail(), kZoomAuthority);
    EXPECT_EQ(DownloadAnalyzer::signatureSignals(developer("BJ4HAAB9B3", std::nullopt), "zoom ")[0].detail(), "");

    auto fake = DownloadAnalyzer::signatureSignals(developer("AB12CD34EF", kExampleAuthority), "zoom ");
    EXPECT_EQ(fake[0].detail(),
              "It is signed by Example Ltd. Fake Zoom installers are a common way to steal wallets and passwords.");
    auto unsignedFake = DownloadAnalyzer::signatureSignals(SignatureInfo::unsignedFile(), "ledger live ");
    EXPECT_EQ(unsignedFake.back().detail(),
              "It has no valid signature. Fake Ledger Live installers are a common way to steal wallets and "
              "passwords.");
    auto weak = DownloadAnalyzer::signatureSignals(adHoc(), "x ");
    EXPECT_EQ(weak[0].detail(),
              "Real software is signed and notarized. If someone tells you to right click and choose Open, or to "
              "run a command to make it work, stop.");
}

TEST_F(SignatureSignals, ThreatListTeamMakesAProductGenuineButNeverAWeakSignature) {
    ThreatList list;
    list.publisherTeamIDs = {entry("NEWTEAM123", "zoom")};
    install(list);
    // No certificate mentions Zoom, but the list names Zoom for the team (compared ignoring case).
    EXPECT_EQ(rowsOf(DownloadAnalyzer::signatureSignals(developer("NEWTEAM123", kExampleAuthority), "zoom ")),
              (Rows{{I, "Genuine Zoom, signed by Example Ltd"}}));
    SignatureInfo weak = adHoc();
    weak.teamID = "NEWTEAM123";
    EXPECT_EQ(rowsOf(DownloadAnalyzer::signatureSignals(weak, "zoom ")),
              (Rows{{D, "Not signed by a real developer"}, {D, "Claims to be Zoom but is not from them"}}));
    // A team listed for another product does not help.
    EXPECT_EQ(rowsOf(DownloadAnalyzer::signatureSignals(developer("NEWTEAM123", kExampleAuthority), "slack ")),
              (Rows{{D, "Claims to be Slack but is not from them"}}));
}

// ---------------------------------------------------------------------------------------------
// The whole analysis, without origins (those go through the link analyzer)

class DownloadAnalysis : public WithThreatList {};

TEST_F(DownloadAnalysis, ByFileType) {
    SignatureInfo setupInterviewSigned = developer("AB12CD34EF", kExampleAuthority);
    struct Case {
        std::string label;
        DownloadFacts facts;
        Rows expected;
    };
    const Case cases[] = {
        {"script", file("Zoom_Meeting.command"), {{D, "Double clicking this runs a script"}}},
        {"script ignores its signature", file("fix.sh", adHoc()), {{D, "Double clicking this runs a script"}}},
        {"script with a no-Mac-app name", file("Google Meet.command"), {{D, "Double clicking this runs a script"}}},
        {"jar", file("Tool.JAR"), {{C, "Java program"}}},
        {"archive", file("MetaMask.zip"), {{I, "Archive"}, {D, "MetaMask has no Mac app"}}},
        {"signed installer", file("Setup.pkg", setupInterviewSigned), {{I, "Notarized by Apple, signed by Example Ltd"}}},
        {"installer without gathered signature", file("Setup.pkg"), {}},
        {"unsigned interview app", file("Interview Tool.app", SignatureInfo::unsignedFile()),
         {{D, "Not signed by any developer"}, {D, "Unknown meeting or interview app"}}},
        {"notarized interview app", file("Interview Tool.app", setupInterviewSigned),
         {{C, "Unknown meeting or interview app"}}},
        {"genuine zoom", file("Zoom.pkg", developer("BJ4HAAB9B3", kZoomAuthority)),
         {{I, "Genuine Zoom, signed by Zoom Video Communications, Inc."}}},
        {"fake zoom", file("Zoom.pkg", developer("AB12CD34EF", kExampleAuthority)),
         {{D, "Claims to be Zoom but is not from them"}}},
        {"bundle identifier joins the name", [] {
             DownloadFacts f = file("Helper.app", developer("AB12CD34EF", kExampleAuthority));
             f.bundleIdentifier = "com.Example.Slack";
             return f;
         }(),
         {{D, "Claims to be Slack but is not from them"}}},
        {"no Mac app: disk image", image("Google Meet.dmg", std::vector<DownloadFacts>{}),
         {{C, "Disk image contains no app"}, {D, "Google Meet has no Mac app"}}},
        {"no Mac app: every fragment, once per product", file("gmeet google-meet.pkg"), {{D, "Google Meet has no Mac app"}}},
        {"no Mac app: installer", file("Phantom Wallet.app"), {{D, "Phantom has no Mac app"}}},
        {"no Mac app: not for plain files", file("Google Meet.txt"), {}},
        {"no Mac app: not for jars", file("metamask.jar"), {{C, "Java program"}}},
        {"signature only for executables", file("Zoom.zip", SignatureInfo::unsignedFile()), {{I, "Archive"}}},
        {"unknown type", file("notes", adHoc()), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(c.facts)), c.expected) << c.label;
}

TEST_F(DownloadAnalysis, ScriptDetailNamesItsExtension) {
    for (const auto& [name, start] : {std::pair{"Zoom_Meeting.command", "command files execute"},
                                      std::pair{"install.SH", "sh files execute"}}) {
        auto signals = DownloadAnalyzer::analyze(file(name)).signals();
        ASSERT_EQ(signals.size(), 1u);
        EXPECT_TRUE(signals[0].detail().starts_with(start)) << signals[0].detail();
    }
}

TEST_F(DownloadAnalysis, DiskImageContents) {
    DownloadFacts setup = file("Setup.app", SignatureInfo::unsignedFile());
    DownloadFacts zoom = file("Zoom.app", developer("BJ4HAAB9B3", kZoomAuthority));
    DownloadFacts readme = file("README.txt");
    struct Case {
        std::string label;
        DownloadFacts facts;
        Rows expected;
    };
    const Case cases[] = {
        {"absent", image("Installer.dmg", std::nullopt), {{C, "Could not look inside this disk image"}}},
        {"empty", image("Installer.iso", std::vector<DownloadFacts>{}), {{C, "Disk image contains no app"}}},
        {"listed", image("Installer.dmg", std::vector<DownloadFacts>{setup, readme, zoom}),
         {{D, "Setup.app: Not signed by any developer"},
          {I, "Zoom.app: Genuine Zoom, signed by Zoom Video Communications, Inc."}}},
        {"contents of a file that is no image are ignored", [&] {
             DownloadFacts f = file("Setup.pkg");
             f.contents = std::vector<DownloadFacts>{setup};
             return f;
         }(),
         {}},
        {"an item's own name decides its no-Mac-app signal", image("Installer.dmg", std::vector<DownloadFacts>{file("MetaMask.app")}),
         {{D, "MetaMask.app: MetaMask has no Mac app"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(c.facts)), c.expected) << c.label;

    const auto signals = DownloadAnalyzer::analyze(image("X.dmg", std::vector<DownloadFacts>{setup})).signals();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].detail(), DownloadAnalyzer::signatureSignals(SignatureInfo::unsignedFile(), "setup ")[0].detail());
}

TEST_F(DownloadAnalysis, NestingBeyondTheLimitCountsAsNotLookedInto) {
    DownloadFacts inner = image("inner.dmg", std::vector<DownloadFacts>{file("Setup.app", SignatureInfo::unsignedFile())});
    for (std::size_t i = 0; i < DownloadFacts::maxContentsDepth; ++i)
        inner = image("level.dmg", std::vector<DownloadFacts>{inner});
    const Assessment result = DownloadAnalyzer::analyze(inner);
    ASSERT_EQ(result.signals().size(), 1u);
    EXPECT_EQ(result.severity(), C);
    EXPECT_TRUE(result.signals()[0].title().ends_with("inner.dmg: Could not look inside this disk image"));
}

TEST_F(DownloadAnalysis, ThreatListDigestAndFakeAppNames) {
    const std::string digest(64, 'a');
    ThreatList list;
    list.fileHashes = {entry(digest)};
    list.fakeAppNames = {entry("Werkbit")};
    install(list);

    DownloadFacts known = file("Zoom_Meeting.command");
    known.sha256 = digest;
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(known)), (Rows{{D, "Known malware file"}}));
    known.fileName = "Werkbit.dmg";  // digest short-cut also skips the fake-name and image rules
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(known)), (Rows{{D, "Known malware file"}}));
    known.sha256 = std::string(64, 'b');
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(known)),
              (Rows{{D, "Known fake app: werkbit"}, {C, "Could not look inside this disk image"}}));

    DownloadFacts byBundle = file("Helper.app", developer("AB12CD34EF", kExampleAuthority));
    byBundle.bundleIdentifier = "com.werkbit.helper";
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(byBundle)),
              (Rows{{D, "Known fake app: werkbit"}, {I, "Notarized by Apple, signed by Example Ltd"}}));
}

TEST(DownloadFactsJson, RoundTripAndErrors) {
    DownloadFacts facts = image("Zoom.dmg", std::vector<DownloadFacts>{file("Zoom.app", developer("BJ4HAAB9B3", kZoomAuthority))});
    facts.origins = {"https://zoom.example/d", "https://ref.example/"};
    facts.sha256 = std::string(64, 'c');
    facts.bundleIdentifier = "us.zoom";
    EXPECT_EQ(DownloadFacts::fromJson(facts.toJson()), facts);

    const DownloadFacts minimal = DownloadFacts::fromJson(nlohmann::json::parse(R"({"fileName":"a.pkg"})"));
    EXPECT_EQ(minimal, file("a.pkg"));
    EXPECT_EQ(DownloadFacts::fromJson(nlohmann::json::parse(R"({"fileName":"a.dmg","contents":[]})")).contents,
              std::vector<DownloadFacts>{});

    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"origins":[]})", "fileName"},
        {R"({"fileName":"a","origins":"https://x"})", "origins"},
        {R"({"fileName":"a","origins":[1]})", "origin"},
        {R"({"fileName":"a","signature":{"isSigned":true}})", "signature: "},
        {R"({"fileName":"a","contents":[{"fileName":"b"},{"fileName":2}]})", "contents[1]: "},
        {R"({"fileName":"a","contents":{}})", "contents"},
        {R"({"fileName":"a","sha256":false})", "sha256"},
    };
    for (const auto& [text, mention] : bad) {
        try {
            DownloadFacts::fromJson(nlohmann::json::parse(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
        }
    }

    nlohmann::json deep = {{"fileName", "x.dmg"}};
    for (std::size_t i = 0; i <= DownloadFacts::maxContentsDepth; ++i)
        deep = {{"fileName", "x.dmg"}, {"contents", nlohmann::json::array({deep})}};
    EXPECT_THROW(DownloadFacts::fromJson(deep), DecodeError);
}
