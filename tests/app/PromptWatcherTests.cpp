/*
 * Tests the watcher that grades running processes by their command lines and reports fake password
 * prompts and script dialogs. The static assess takes one Process (pid, parent pid, command line,
 * and optionally the split arguments and working folder) and the process list, and returns an
 * optional pair of a Finding and a Presentation. The later tests run a watcher built from Settings
 * and collect its finding signal. One drives it with a fake process list and hand-made polls; the
 * others let it list this machine's processes on a short interval while real scripts run from
 * folders that Cleanup objects remove when the test ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppTest.hpp"
#include "Spawned.hpp"
#include "app/Guards/PromptWatcher.hpp"

using namespace korvane;
using namespace std::chrono_literals;
using Process = PromptWatcher::Process;
namespace fs = std::filesystem;

namespace {

// One graded command line: the whole command line, the finding title expected, the title of the
// finding's first signal, and how it should be presented.
struct Expected {
    std::string args;
    // Empty: not reported.
    std::string title;
    std::string firstSignal;
    // Unreported cases pass {} here; the loop skips to the next case before comparing it.
    Presentation presentation = Presentation::silent;
};

// kFake and kDialog are finding titles; the three below are first-signal titles.
const std::string kFake = "Fake password prompt detected";
const std::string kDialog = "Script dialog detected";
const std::string kPrompt = "A script is showing a password prompt";
const std::string kTemporary = "A script from a temporary folder is running";
const std::string kShowsDialog = "A script is showing a dialog";

}  // namespace

TEST(PromptWatcher, GradesCommandLines) {
    // The cases set rules side by side. A script under /tmp or /dev/shm, or under a hidden home
    // folder like .sysupdate, is reported, but not one under a developer tool folder like .vscode.
    // "bash" with a /tmp script is not reported. zenity --info is quiet while --password and
    // --entry are danger. "yadm" does not match "yad".
    const std::vector<Expected> cases{
        // A password dialog is danger wherever it runs from.
        {R"(osascript -e display dialog "Software Update needs your password" default answer "" with hidden answer)",
         kFake, kPrompt, Presentation::panel},
        {R"(/usr/bin/osascript -e display dialog "Audio driver error" with title "System")", kDialog, kShowsDialog,
         Presentation::notify},
        {R"(/bin/zsh -c /usr/bin/osascript -e 'display alert "x"')", kDialog, kShowsDialog, Presentation::notify},
        {"python3 /tmp/update.py", kFake, kTemporary, Presentation::panel},
        {"/usr/bin/python3 /Users/Shared/helper.py", kFake, kTemporary, Presentation::panel},
        // Upper-case "Python" in a framework path is still an interpreter.
        {"/Library/Frameworks/Python.framework/Versions/3.12/Resources/Python.app/Contents/MacOS/Python "
         "/private/tmp/x.py",
         kFake, kTemporary, Presentation::panel},
        {"/usr/bin/python3 /home/ann/.vscode/extensions/ms-python/run.py", "", "", {}},
        {"/usr/bin/python3 /home/ann/.sysupdate/run.py", kFake, kTemporary, Presentation::panel},
        {"python3 -c import getpass; getpass.getpass()", kFake, kPrompt, Presentation::panel},
        {R"(python3 -c import tkinter as tk; tk.Tk().title("Verify"))", kFake, kPrompt, Presentation::panel},
        {"/usr/bin/python3 /usr/bin/unattended-upgrade", "", "", {}},
        {"bash /tmp/install.sh", "", "", {}},
        // The dialog tools of Linux desktops.
        {"zenity --password --title=Authentication", kFake, kPrompt, Presentation::panel},
        {"/usr/bin/zenity --entry --text=Enter your password to apply updates", kFake, kPrompt, Presentation::panel},
        {"yad --entry --hide-text --text=System", kFake, kPrompt, Presentation::panel},
        {"kdialog --inputbox Name", kDialog, kShowsDialog, Presentation::notify},
        {"zenity --info --text=Backup finished", "", "", {}},
        {"/usr/bin/yadm status", "", "", {}},
        // What the interpreter runs decides, not a temporary file it is given to work on.
        {"python3 - /tmp/x/findings.json", "", "", {}},
        {"python3 -c import sys; print(open(sys.argv[1]).read()) /tmp/x/notes.txt", "", "", {}},
        {"python3 -m pip install /tmp/pkg-1.0.tar.gz", "", "", {}},
        {"/usr/bin/python3 /usr/lib/python3/dist-packages/pip/_vendor/pyproject_hooks/_in_process/_in_process.py "
         "build_wheel /tmp/tmpa1b2c3",
         "", "", {}},
        {"python3 -u -W ignore /tmp/run.py", kFake, kTemporary, Presentation::panel},
        {"python3 -Bc exec(open('/tmp/run.py').read())", kFake, kTemporary, Presentation::panel},
        {"python3 /dev/shm/run.py", kFake, kTemporary, Presentation::panel},
        {"/tmp/env/bin/python3 app.py", kFake, kTemporary, Presentation::panel},
        {"osascript -l JavaScript /tmp/x.js", kFake, kTemporary, Presentation::panel},
        // Linux developer tools' own Python helpers.
        {"/home/linuxbrew/.linuxbrew/bin/python3 /home/linuxbrew/.linuxbrew/Library/Homebrew/x.py", "", "", {}},
        {"/usr/bin/python3 /home/ann/.vscode-oss/extensions/ms-python/run.py", "", "", {}},
        {"/usr/bin/python3 /home/ann/.vscode-server/extensions/ms-python/run.py", "", "", {}},
        {"/home/ann/.platformio/penv/bin/python /home/ann/.platformio/penv/bin/platformio run", "", "", {}},
        {"/usr/bin/python3 /home/ann/.local/share/.x/run.py", kFake, kTemporary, Presentation::panel},
    };
    // SCOPED_TRACE prints the command line with any failure, so a broken case is named.
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.args);
        // Pid 4242 with parent 1 and an empty process list: no parent can be looked up, so only
        // the command line decides.
        const auto result = PromptWatcher::assess({4242, 1, c.args}, {});
        if (c.title.empty()) {
            EXPECT_FALSE(result);
            continue;
        }
        // ASSERT ends this case before result is dereferenced when nothing was reported.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first.title, c.title);
        EXPECT_EQ(result->first.signals.front().title(), c.firstSignal);
        EXPECT_EQ(result->second, c.presentation);
        // Severity follows presentation: a panel is danger, a notification is caution.
        EXPECT_EQ(result->first.severity, c.presentation == Presentation::panel ? Severity::danger : Severity::caution);
    }
}

// With the arguments whole and the working folder known, a relative script is found where it is,
// and a space inside an argument splits nothing.
TEST(PromptWatcher, ResolvesTheScriptAgainstTheWorkingFolder) {
    // Each case: the split arguments, the folder the process runs in, and whether assess should
    // report it.
    const struct {
        std::vector<std::string> arguments;
        std::string workingFolder;
        bool reported;
    } cases[] = {
        {{"python3", "run.py"}, "/tmp/x", true},
        {{"python3", "run.py"}, "/home/ann/project", false},
        {{"/usr/bin/env", "/usr/bin/python3", "run.py"}, "/tmp/x", true},
        {{"/usr/bin/env", "PYTHONUNBUFFERED=1", "/usr/bin/python3", "/home/ann/run.py"}, "/tmp/x", false},
        {{"python3", "./run.py", "/tmp/out.json"}, "/home/ann/project", false},
        {{"python3", "/home/ann/My Scripts/run.py", "--out", "/tmp/a b"}, "/", false},
        {{"python3", "-X", "dev", "/dev/shm/s p/run.py"}, "/", true},
    };
    for (const auto& c : cases) {
        Process process{7, 1, ""};
        // The flat command line joins the arguments with spaces. For "/home/ann/My Scripts/run.py"
        // that join would split the path at its space; the arguments vector keeps it whole.
        for (const auto& a : c.arguments) process.args += (process.args.empty() ? "" : " ") + a;
        process.arguments = c.arguments;
        process.workingFolder = c.workingFolder;
        SCOPED_TRACE(process.args + " in " + c.workingFolder);
        // Traced: {"python3", "run.py"} in /tmp/x resolves to /tmp/x/run.py and is reported, while
        // in /home/ann/project it is not. /usr/bin/env and a NAME=value argument are passed over
        // to reach the interpreter and its script. /tmp/out.json after ./run.py is only data.
        EXPECT_EQ(PromptWatcher::assess(process, {}, "/home/ann").has_value(), c.reported);
    }
}

TEST(PromptWatcher, FindingNamesTheParentAndQuotesTheCommandLine) {
    // 300 characters of name, so the quoted command line in the last signal can be seen cut to
    // 200.
    const std::string longArgs = "python3 /tmp/" + std::string(300, 'a') + ".py";
    // launchd at the root, a login zsh with an argument, and the script as zsh's child.
    const std::vector<Process> all{{1, 0, "/sbin/launchd"}, {300, 1, "/bin/zsh -l"}, {301, 300, longArgs}};
    const auto result = PromptWatcher::assess(all[2], all);
    ASSERT_TRUE(result);
    const Finding& f = result->first;
    EXPECT_EQ(f.source, FindingSource::persistence);
    // The parent is named by the file name of its first word: "/bin/zsh -l" gives "zsh".
    EXPECT_EQ(f.subtitle, "From zsh");
    EXPECT_FALSE(f.path);
    // Three signals: why this is dangerous, what to do, and who started it.
    ASSERT_EQ(f.signals.size(), 3u);
    EXPECT_EQ(f.signals[0].detail(),
              "Your system never asks for your password through a script. Dialogs like \"System needs your password "
              "to fix audio\" or \"unexpected system error\" come from malware that wants your keyring.");
    EXPECT_EQ(f.signals[1], Signal(Severity::danger, "Do not type anything into it",
                                   "Close the dialog with Cancel. Then run the exposure scan and the incident check."));
    // The last signal is an info line "Started by <parent>" whose detail is "Process <pid>: " plus
    // at most 200 characters of the command line; Collected::about below relies on this form.
    EXPECT_EQ(f.signals[2], Signal(Severity::info, "Started by zsh", "Process 301: " + longArgs.substr(0, 200)));

    // A parent no longer in the list.
    const auto orphan = PromptWatcher::assess({302, 299, "osascript -e display dialog \"hi\""}, all);
    // Parent 299 is not in the list, so the parent is named "unknown".
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->first.subtitle, "From unknown");
    EXPECT_EQ(orphan->first.signals.back().title(), "Started by unknown");
    // A dialog that asks for no password gets the milder detail, not the password warning.
    EXPECT_EQ(orphan->first.signals.front().detail(),
              "Could be a legitimate automation. If it asks for a password or a recovery phrase, cancel it.");
}

namespace {

// Every finding the watcher emits, with its presentation, in order of arrival.
struct Collected {
    std::vector<std::pair<Finding, Presentation>> all;
    // Findings about one process, found by the "Process <pid>: " of their last signal.
    std::vector<std::pair<Finding, Presentation>> about(pid_t pid) const {
        std::vector<std::pair<Finding, Presentation>> result;
        // rfind at position 0 is a prefix test; the ": " stops pid 50 from matching "Process 501:
        // ".
        for (const auto& item : all)
            if (item.first.signals.back().detail().rfind("Process " + std::to_string(pid) + ": ", 0) == 0)
                result.push_back(item);
        return result;
    }
};

// The watcher is the connection's context object, so the connection lasts only as long as the
// watcher.
void collect(PromptWatcher& watcher, Collected& into) {
    QObject::connect(&watcher, &PromptWatcher::finding, &watcher,
                     [&into](Finding f, Presentation p) { into.all.emplace_back(std::move(f), p); });
}

}  // namespace

// firstDelay is an hour, so the timer never polls during the test and only pollNow calls list the
// processes.
TEST(PromptWatcher, ReportsEachProcessOnceWhileItLivesAndAgainWhenItsIdentifierReturns) {
    std::vector<Process> list;
    std::mutex mutex;
    PromptWatcher::Settings settings;
    settings.firstDelay = 1h;
    // The list is read under the mutex because setList replaces it between polls.
    settings.listProcesses = [&] {
        std::lock_guard lock(mutex);
        return list;
    };
    PromptWatcher watcher(settings);
    Collected found;
    collect(watcher, found);
    const auto setList = [&](std::vector<Process> now) {
        std::lock_guard lock(mutex);
        list = std::move(now);
    };

    // Before start, pollNow neither lists nor reports.
    watcher.pollNow();  // stopped: nothing happens
    watcher.start();
    setList({{1, 0, "init"}, {50, 1, "python3 /tmp/a.py"}});
    watcher.pollNow();
    // A second poll that sees the same pid with the same command line adds no finding.
    watcher.pollNow();
    ASSERT_TRUE(waitFor([&] { return found.all.size() == 1; }));
    // The listing fails once: the open prompt is forgotten and reported after the next listing.
    setList({});
    watcher.pollNow();
    setList({{1, 0, "init"}, {50, 1, "python3 /tmp/a.py"}});
    watcher.pollNow();
    ASSERT_TRUE(waitFor([&] { return found.all.size() == 2; }));
    // The process ends; later another one gets its identifier.
    setList({{1, 0, "init"}});
    watcher.pollNow();
    // Pid 50 vanished on the last poll, so this new command line under the same pid is reported
    // again, and under its own title.
    setList({{1, 0, "init"}, {50, 1, "osascript -e display dialog \"x\" default answer \"\""}});
    watcher.pollNow();
    watcher.pollNow();
    ASSERT_TRUE(waitFor([&] { return found.all.size() == 3; }));
    EXPECT_EQ(found.all[2].first.title, kDialog);
    // After 50 ms of further event handling the count is still 3: the repeated polls added
    // nothing.
    spin(50);
    EXPECT_EQ(found.all.size(), 3u);
}

TEST(PromptWatcher, WatchesThisMachinesProcesses) {
    // Scripts as malware drops them, started for real.
    const fs::path dropped = fs::path("/tmp") / ("korvane-prompt-" + std::to_string(getpid()));
    // A folder shaped like a developer tool's extensions folder, which must not be reported.
    const fs::path developer = fixtureRoot() / ("prompt-home-" + std::to_string(getpid()));
    fs::create_directories(dropped);
    fs::create_directories(developer / ".vscode" / "extensions");
    std::ofstream(dropped / "update.py") << "import time\ntime.sleep(60)\n";
    std::ofstream(developer / ".vscode" / "extensions" / "helper.py") << "import time\ntime.sleep(60)\n";
    // Removes both folders when the test leaves, also through a failed ASSERT.
    struct Cleanup {
        fs::path a, b;
        ~Cleanup() {
            fs::remove_all(a);
            fs::remove_all(b);
        }
    } cleanup{dropped, developer};

    Spawned python("/usr/bin/python3", {"python3", (dropped / "update.py").string()});
    Spawned quiet("/usr/bin/python3", {"python3", (developer / ".vscode" / "extensions" / "helper.py").string()});
    const std::string prompt =
        R"(display dialog "macOS needs your password to continue" default answer "" with hidden answer)";
    // /bin/sh runs with argv[0] "osascript", so the command line reads as an osascript password
    // dialog while the shell only sleeps; "-e" and the prompt become positional parameters of the
    // -c script.
    Spawned osascript("/bin/sh", {"osascript", "-c", "sleep 60; exit 0", "-e", prompt});
    Spawned zenity("/bin/sh", {"zenity", "-c", "sleep 60; exit 0", "--password", "--title=Authentication"});
    // Each child must show up under its name before the watcher starts, so the first polls already
    // see it.
    ASSERT_TRUE(python.waitUntilRunning("python3"));
    ASSERT_TRUE(quiet.waitUntilRunning("python3"));
    ASSERT_TRUE(osascript.waitUntilRunning("osascript"));
    ASSERT_TRUE(zenity.waitUntilRunning("zenity"));

    PromptWatcher::Settings settings;
    // Polling starts at once and repeats every 20 ms.
    settings.firstDelay = 0ms;
    settings.interval = 20ms;
    PromptWatcher watcher(settings);
    Collected found;
    collect(watcher, found);
    watcher.start();
    ASSERT_TRUE(waitFor([&] {
        return !found.about(python.pid()).empty() && !found.about(osascript.pid()).empty() &&
               !found.about(zenity.pid()).empty();
    }));
    // More polls after all three were found, so a repeat report would show in the counts below.
    spin(200);  // several more polls
    watcher.stop();

    // The spawned processes are children of this test binary, so their subtitle is "From " and the
    // binary's file name.
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    const auto once = [&](const Spawned& process, const std::string& title, const std::string& first) {
        const auto about = found.about(process.pid());
        // Exactly one finding per process, despite the many polls.
        ASSERT_EQ(about.size(), 1u);
        EXPECT_EQ(about[0].first.title, title);
        EXPECT_EQ(about[0].first.signals.front().title(), first);
        EXPECT_EQ(about[0].second, Presentation::panel);
        EXPECT_EQ(about[0].first.subtitle, "From " + self);
    };
    once(python, kFake, kTemporary);
    once(osascript, kFake, kPrompt);
    once(zenity, kFake, kPrompt);
    // The script in the .vscode extensions folder raises nothing.
    EXPECT_TRUE(found.about(quiet.pid()).empty());
}

// Measured on this machine's own processes: a script read from standard input and given a
// temporary file, and a real pip install of a source package (whose build runs Python with its
// folders under the temporary folder), raise nothing; a script run from /dev/shm, or from /tmp by a
// relative name, is still reported.
TEST(PromptWatcher, OnlyWhereTheScriptLivesCounts) {
    const std::string tag = "korvane-prompt-" + std::to_string(getpid());
    const fs::path temporary = fs::path("/tmp") / (tag + "-t");
    const fs::path shm = fs::path("/dev/shm") / (tag + "-s");
    const fs::path package = fixtureRoot() / (tag + "-package");
    // Not created here; pip's --target makes it, and Cleanup removes it all the same.
    const fs::path site = fixtureRoot() / (tag + "-site");
    for (const auto& folder : {temporary, shm, package}) fs::create_directories(folder);
    struct Cleanup {
        std::vector<fs::path> folders;
        ~Cleanup() {
            for (const auto& f : folders) fs::remove_all(f);
        }
    } cleanup{{temporary, shm, package, site}};
    const std::string sleeper = "import time\ntime.sleep(60)\n";
    std::ofstream(temporary / "findings.json") << "[]";
    std::ofstream(temporary / "run.py") << sleeper;
    std::ofstream(shm / "run.py") << sleeper;
    const std::string module = "korvane_probe_" + std::to_string(getpid());
    // A minimal setuptools project, so pip must build it from source; that build runs Python
    // helpers with folders under the temporary folder.
    std::ofstream(package / "pyproject.toml") << "[build-system]\nrequires = [\"setuptools\"]\n"
                                                 "build-backend = \"setuptools.build_meta\"\n\n[project]\nname = \""
                                              << module << "\"\nversion = \"1.0\"\n";
    std::ofstream(package / (module + ".py")) << "VALUE = 1\n";

    PromptWatcher::Settings settings;
    settings.firstDelay = 0ms;
    settings.interval = 20ms;
    PromptWatcher watcher(settings);
    Collected found;
    collect(watcher, found);
    watcher.start();

    // Python reads its script from standard input, which the sleep pipe holds open, and gets
    // findings.json as "$0", an argument only.
    Spawned fromStdin("/bin/sh", {"sh", "-c", "sleep 60 | exec /usr/bin/python3 - \"$0\"", (temporary / "findings.json").string()});
    // cd then a relative "run.py": the watcher must resolve it against the working folder to find
    // it under /tmp.
    Spawned relative("/bin/sh", {"sh", "-c", "cd \"$0\" && exec /usr/bin/python3 run.py", temporary.string()});
    Spawned dropped("/usr/bin/python3", {"python3", (shm / "run.py").string()});
    ASSERT_TRUE(relative.waitUntilRunning("/usr/bin/python3"));
    QProcess pip;
    pip.setProcessChannelMode(QProcess::MergedChannels);
    // No build isolation, index, dependencies or cache: pip builds offline with the setuptools
    // already installed.
    pip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install"), QStringLiteral("--no-build-isolation"),
               QStringLiteral("--no-index"), QStringLiteral("--no-deps"), QStringLiteral("--no-cache-dir"),
               QStringLiteral("--target"), QString::fromStdString(site.string()), QString::fromStdString(package.string())});
    // Up to 120 seconds for the build and install.
    ASSERT_TRUE(pip.waitForFinished(120'000));
    // On failure the merged pip output is printed.
    ASSERT_EQ(pip.exitCode(), 0) << pip.readAll().toStdString();
    ASSERT_TRUE(fs::exists(site / (module + ".py")));
    // Only the two scripts that should be reported are waited for; the rest is checked by absence
    // below.
    ASSERT_TRUE(waitFor([&] { return !found.about(relative.pid()).empty() && !found.about(dropped.pid()).empty(); }));
    spin(100);
    watcher.stop();

    // The /dev/shm script is reported as a script from a temporary folder.
    EXPECT_EQ(found.about(dropped.pid()).front().first.signals.front().title(), kTemporary);
    // No finding's quoted command line may name findings.json, pip, its _in_process helper or the
    // probe module, so neither the stdin script nor any process of the pip build was reported.
    for (const auto& [finding, presentation] : found.all) {
        const std::string& line = finding.signals.back().detail();
        EXPECT_EQ(line.find("findings.json"), std::string::npos) << line;
        EXPECT_EQ(line.find("pip"), std::string::npos) << line;
        EXPECT_EQ(line.find("_in_process"), std::string::npos) << line;
        EXPECT_EQ(line.find(module), std::string::npos) << line;
    }
}
