/*
 * Tests command-line parsing and the reset command. Parsing is checked against a table of argument
 * lists, including Qt options that must pass through unnoticed. The reset tests build a set of
 * files in the test HOME, run reset with a prepared answer as its input, and capture the exit
 * status and both output streams. They then check what reset prints and which files still exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTest.hpp"
#include "app/CommandLine.hpp"

using namespace korvane;
namespace fs = std::filesystem;
using CommandLine::Action;

namespace {

// Creates the parent folders first, so that the file can be written into a fresh HOME. The file
// gets one byte of content.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The answer string stands in for the user's typed reply. An empty string gives reset an input
// that is already at its end. When confirm is false, reset is expected to remove without reading
// an answer.
Outcome runReset(bool confirm, const std::string& answer) {
    std::istringstream in(answer);
    std::ostringstream out;
    std::ostringstream err;
    const int status = CommandLine::reset(CommandLine::resetTargets(), confirm, in, out, err);
    return {status, out.str(), err.str()};
}

// The user's Korvane data in the test HOME, plus neighbours that belong to other programs.
struct UserData {
    fs::path settings = testHome() / ".config/Korvane/Korvane.conf";
    fs::path findings = testHome() / ".local/share/Korvane/findings.json";
    fs::path autostart = testHome() / ".config/autostart/korvane.desktop";
    fs::path otherAutostart = testHome() / ".config/autostart/other.desktop";
    fs::path otherConfig = testHome() / ".config/Other/Other.conf";
    fs::path otherData = testHome() / ".local/share/Other/data.json";

    UserData() {
        for (const auto& file : {settings, findings, autostart, otherAutostart, otherConfig, otherData}) touch(file);
    }
    // Only the other programs' files are removed here. Errors are ignored because they may already
    // be gone. Korvane's own files are left for reset to remove, and the next UserData recreates
    // them anyway.
    ~UserData() {
        std::error_code ignored;
        for (const auto& file : {otherAutostart, otherConfig, otherData}) fs::remove(file, ignored);
    }
    bool othersIntact() const {
        return fs::exists(otherAutostart) && fs::exists(otherConfig) && fs::exists(otherData);
    }
};

}  // namespace

TEST(CommandLine, FirstOwnOptionDecidesAndQtOptionsAreLeftAlone) {
    const struct {
        std::vector<std::string> arguments;
        Action expected;
    } cases[] = {
        {{}, Action::run},
        {{"-platform", "offscreen"}, Action::run},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--version"}, Action::version},
        {{"-style", "fusion", "--reset"}, Action::reset},
        {{"--version", "--reset"}, Action::version},
    };
    // The printed argument list shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(CommandLine::parse(c.arguments), c.expected) << ::testing::PrintToString(c.arguments);
}

TEST(CommandLine, ResetListsThenRemovesOnlyKorvanesOwnData) {
    UserData data;
    const Outcome outcome = runReset(false, "");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const auto& shown : {data.settings.parent_path(), data.findings.parent_path(), data.autostart})
        EXPECT_NE(outcome.out.find(shown.string()), std::string::npos) << outcome.out;
    // Both strings must be present. The listing has to come before the removal message, so the
    // user sees what goes before it goes.
    EXPECT_LT(outcome.out.find("This removes"), outcome.out.find("Removed."));
    EXPECT_FALSE(fs::exists(data.settings.parent_path()));
    EXPECT_FALSE(fs::exists(data.findings.parent_path()));
    EXPECT_FALSE(fs::exists(data.autostart));
    EXPECT_TRUE(data.othersIntact());
}

TEST(CommandLine, ResetAsksOnATerminalAndKeepsEverythingUnlessTheAnswerIsYes) {
    // Each answer here, including "yes please" and an empty input, keeps every file and returns
    // status 1. Only the exact "y" answer tested below removes anything.
    for (const std::string answer : {"", "n\n", "no\n", "yes please\n"}) {
        UserData data;
        const Outcome outcome = runReset(true, answer);
        EXPECT_EQ(outcome.status, 1) << answer;
        EXPECT_NE(outcome.out.find("Nothing removed."), std::string::npos) << answer;
        EXPECT_TRUE(fs::exists(data.settings) && fs::exists(data.findings) && fs::exists(data.autostart)) << answer;
    }
    UserData data;
    EXPECT_EQ(runReset(true, "y\n").status, 0);
    EXPECT_FALSE(fs::exists(data.findings));
    EXPECT_TRUE(data.othersIntact());
}

// No UserData is created, so the targets are expected to be absent. Reset then succeeds without
// needing a yes, even though confirm is true and the input is empty.
TEST(CommandLine, ResetWithNothingThereSaysSoAndSucceeds) {
    const Outcome outcome = runReset(true, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Nothing to remove"), std::string::npos) << outcome.out;
}
