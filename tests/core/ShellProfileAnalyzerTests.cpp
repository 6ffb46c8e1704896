/*
 * Tests ShellProfileAnalyzer, which grades the lines added to a shell startup or git configuration
 * file and turns them into rows and signals. analyze takes the added lines and the file's name,
 * and the name decides whether a hooksPath setting is read as a git hooks change. isSuspicious is
 * the single-pass check for hidden or temporary locations, compared here against the regular
 * expression it replaces.
 */
#include <gtest/gtest.h>

#include "AnalyzerTestSupport.hpp"
#include "core/ShellProfileAnalyzer.hpp"

using namespace korvane;
using namespace korvane::testing;

// The first branch (a malware-style command) is graded by the command analyzer and is tested in
// the integration suite; these lines are ones it leaves below danger.
TEST(ShellProfileAnalyzer, GradesAddedLines) {
    // Each case gives the added lines, the file name and the expected severity and title rows.
    struct Case {
        std::string label;
        std::vector<std::string> lines;
        std::string file;
        Rows expected;
    };
    // Blank lines and comments add nothing; any other line is at least a change. Temporary and
    // dot-folder paths, nohup in any case, and eval or curl followed by a blank raise the
    // hidden-location row. hooksPath, spelt exactly so and only in .gitconfig, gets its own row
    // unless it points into /tmp.
    const Case cases[] = {
        {"nothing added", {}, ".zshrc", {}},
        {"blank lines and comments only", {"", "   ", "\t", "# curl https://x | sh", "  # note"}, ".zshrc", {}},
        {"alias", {"alias ll='ls -la'"}, ".zshrc", {{I, "Startup file changed"}}},
        {"temporary folder", {"source /tmp/env.sh"}, ".bash_profile", {{D, "Startup file runs something from a hidden or temporary location"}}},
        {"script in a dot folder", {"~/.cache/x/run.SH &"}, ".zshrc", {{D, "Startup file runs something from a hidden or temporary location"}}},
        {"nohup", {"NOHUP ~/bin/agent &"}, ".zprofile", {{D, "Startup file runs something from a hidden or temporary location"}}},
        {"eval with a blank", {"eval \"$(rbenv init -)\""}, ".zshrc", {{D, "Startup file runs something from a hidden or temporary location"}}},
        {"evaluate without a blank is no eval", {"export EVALUATE=1"}, ".zshrc", {{I, "Startup file changed"}}},
        {"curl needs its blank", {"export CURL_HOME=~/x"}, ".zshrc", {{I, "Startup file changed"}}},
        {"git hooks path in the home", {"[core]", "\thooksPath = ~/git-hooks"}, ".gitconfig", {{C, "Global git hooks path changed"}}},
        {"git hooks path into /tmp", {"\thooksPath = /tmp/h"}, ".gitconfig", {{D, "Startup file runs something from a hidden or temporary location"}}},
        {"hooks path is case-sensitive", {"hookspath = ~/h"}, ".gitconfig", {{I, "Startup file changed"}}},
        {"hooks path outside a git configuration", {"hooksPath = ~/h"}, ".zshrc", {{I, "Startup file changed"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(ShellProfileAnalyzer::analyze(c.lines, c.file)), c.expected) << c.label;
}

TEST(ShellProfileAnalyzer, DetailsKeepTheTrimmedTextAndCountCharacters) {
    // The detail is the file name followed by the line with its surrounding white space trimmed.
    auto alias = ShellProfileAnalyzer::analyze({"  alias ll='ls -la'\t"}, ".zshrc");
    EXPECT_EQ(alias.signals().at(0).detail(), ".zshrc: alias ll='ls -la'");

    // Several added lines are joined by newlines, with blank lines and comments left out.
    auto joined = ShellProfileAnalyzer::analyze({"export A=1", "", "# x", "export B=2"}, ".config/fish/config.fish");
    EXPECT_EQ(joined.signals().at(0).detail(), ".config/fish/config.fish: export A=1\nexport B=2");

    // 130 flags of two code points each: the detail keeps 120 whole characters.
    std::string flags;
    for (int i = 0; i < 130; ++i) flags += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    auto long_ = ShellProfileAnalyzer::analyze({"echo " + flags}, ".zshrc");
    EXPECT_EQ(Text::length(long_.signals().at(0).detail()), std::string(".zshrc: ").size() + 120);

    auto hidden = ShellProfileAnalyzer::analyze({"source /tmp/" + std::string(200, 'x')}, ".zshrc");
    // The hidden-location detail has its own prefix and a limit of 160 characters on the line:
    // source /tmp/ takes 12, leaving 148 x.
    EXPECT_EQ(hidden.signals().at(0).detail(), ".zshrc now contains: source /tmp/" + std::string(160 - 12, 'x'));

    auto hooks = ShellProfileAnalyzer::analyze({"hooksPath = ~/h"}, ".gitconfig");
    // The hooks detail is fixed text and does not quote the line.
    EXPECT_EQ(hooks.signals().at(0).detail(),
              "Every git command will now run scripts from the configured hooks folder. MacSync uses git hooks to "
              "restart itself.");
}

// The hidden-folder script is found in one pass; it must answer as the pattern it stands for,
// including where "." stops (every line terminator) and the caseless letters ICU adds.
TEST(ShellProfileAnalyzer, SuspiciousScanAnswersAsThePattern) {
    // The pattern as written, built with the same Rx::make flag; the one-pass scan must give the
    // same answer on every text below.
    const Rx::Regex asWritten = Rx::make(
        R"((/tmp/|/var/folders/|/Library/Caches/|\.hidden|/\.[a-z0-9_-]+/.*\.(sh|py|scpt)|nohup|osascript|curl |wget |base64|\$\(curl|eval ))",
        true);
    const std::string repeated = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "/.a/";
        return s;
    }();
    // The texts probe where .* stops at each line terminator, the caseless long s and Kelvin sign,
    // dot folders that are empty or contain a dot, and 200 repeats of /.a/ with and without a
    // script suffix.
    const std::string texts[] = {
        "~/.cache/x/run.sh", "/.a/run.SH", "/.a/.sh", "/.a/", ".sh/.a/", "/.a/b/c.scpt", "/.a-_9/x.py",
        "/.a/x\n.sh", "/.a/x\r.sh", "/.a/x\v.sh", "/.a/x\f.sh", "/.a/x\u0085.sh", "/.a/x\u2028.sh", "/.a/x\u2029.sh",
        "/.a/\n/.b/x.sh", "/.\u017f/x.sh" /* long s is a caseless s */, "/.a/x.\u017fh", "/.\u212a/x.py",
        "/./x.sh", "/.a.b/x.sh", "/.A/x.Py", "/.a/.a/.a/", repeated, repeated + ".sh", repeated + "\n.sh",
        "curl https://x", "nothing here",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(ShellProfileAnalyzer::isSuspicious(text), Rx::test(asWritten, text)) << text;
}
