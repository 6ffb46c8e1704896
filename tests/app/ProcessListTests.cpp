#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppTest.hpp"
#include "Spawned.hpp"
#include "app/Platform/Platform.hpp"
#include "app/Platform/linux/ProcFolder.hpp"

using namespace korvane;
using Process = Platform::ProcessList::Process;
namespace fs = std::filesystem;

TEST(ProcessLines, ReadsRecordedPsOutputAndSkipsOtherLines) {
    // Columns as the Mac's ps right-aligns them, plus lines of every shape it must pass over.
    const std::string recorded =
        "    1     0 /sbin/launchd\n"
        "  312     1 /usr/libexec/logd\n"
        "\n"
        "  PID  PPID ARGS\n"
        " 4711   312 /usr/bin/osascript -e display dialog \"x\"  default answer \"\"\n"
        "\t 9001 4711   python3   /tmp/a.py \t\n"
        "  77     1\n"
        "99999999999 1 too big\n"
        "12x 1 not a number\n"
        "-5 1 negative\n"
        "42 1 last line without a line feed";
    const std::vector<Process> expected{
        {1, 0, "/sbin/launchd"},
        {312, 1, "/usr/libexec/logd"},
        {4711, 312, "/usr/bin/osascript -e display dialog \"x\"  default answer \"\""},
        // Only the one space after the parent's identifier separates; the rest belongs to args.
        {9001, 4711, "  python3   /tmp/a.py"},
        {-5, 1, "negative"},
        {42, 1, "last line without a line feed"},
    };
    EXPECT_EQ(Platform::parseProcessLines(recorded), expected);
    EXPECT_TRUE(Platform::parseProcessLines("").empty());
}

namespace {

struct FakeProc {
    fs::path root = testHome() / "proc";
    FakeProc() { fs::create_directories(root); }
    ~FakeProc() { fs::remove_all(root); }
    void add(const std::string& pid, const std::string& stat, const std::string& cmdline) {
        fs::create_directories(root / pid);
        std::ofstream(root / pid / "stat", std::ios::binary) << stat;
        std::ofstream(root / pid / "cmdline", std::ios::binary) << cmdline;
    }
};

std::vector<Process> byPid(std::vector<Process> list) {
    std::sort(list.begin(), list.end(), [](const Process& a, const Process& b) { return a.pid < b.pid; });
    return list;
}

}  // namespace

TEST(ProcFolder, ReadsParentAndCommandLineAndSkipsWhatCannotBeRead) {
    FakeProc proc;
    // A name with spaces and parentheses must not shift the fields after it.
    proc.add("10", "10 (evil) (x) S 7 10 10 0 -1", std::string("python3\0/tmp/a b.py\0--flag\0", 28));
    proc.add("2", "2 (kthreadd) S 0 0 0 0 -1", "");
    proc.add("11", "garbage", "x");
    fs::create_directories(proc.root / "12");  // ended while being listed: no files left
    proc.add("self", "1 (init) S 0", "init");
    EXPECT_EQ(byPid(Platform::ProcReader(proc.root).read()),
              (std::vector<Process>{{2, 0, "[kthreadd]"}, {10, 7, "python3 /tmp/a b.py --flag"}}));
    EXPECT_TRUE(Platform::ProcReader(proc.root / "missing").read().empty());
}

// A "stat" line with the fields the reader uses: parent, start time, argument area.
std::string statLine(int pid, int ppid, const std::string& start, const std::string& argStart) {
    std::string line = std::to_string(pid) + " (python3) S " + std::to_string(ppid);
    for (int field = 5; field <= 52; ++field) {
        line += " ";
        line += field == 22 ? start : field == 48 ? argStart : field == 49 ? argStart + "9" : "0";
    }
    return line + "\n";
}

TEST(ProcFolder, ReadsACommandLineAgainWhenTheProcessRunsANewProgram) {
    FakeProc proc;
    Platform::ProcReader reader(proc.root);
    proc.add("20", statLine(20, 1, "500", "1000"), std::string("python3\0/usr/lib/tool.py\0", 27));
    proc.add("21", statLine(21, 1, "510", "0"), std::string("cron\0", 5));
    ASSERT_EQ(byPid(reader.read()), (std::vector<Process>{{20, 1, "python3 /usr/lib/tool.py"}, {21, 1, "cron"}}));

    // Same process, new program: the argument area moved. A process whose area is hidden is read
    // every time; a new process under a used identifier is read afresh too.
    proc.add("20", statLine(20, 1, "500", "2000"), std::string("python3\0/tmp/x.py\0", 19));
    proc.add("21", statLine(21, 1, "510", "0"), std::string("osascript\0", 10));
    EXPECT_EQ(byPid(reader.read()), (std::vector<Process>{{20, 1, "python3 /tmp/x.py"}, {21, 1, "osascript"}}));
    proc.add("20", statLine(20, 1, "777", "2000"), std::string("zenity\0", 7));
    EXPECT_EQ(byPid(reader.read()).front().args, "zenity");
}

TEST(ProcFolder, ListsThisMachinesProcessesAsPsShowsThem) {
    Spawned child("/bin/sh", {"sh", "-c", "sleep 30; exit 0", "name", "two  spaces"});
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(child.waitUntilRunning(std::string("sh\0-c", 5)));
    const std::vector<Process> all = Platform::processList().list();
    const auto find = [&](pid_t pid) {
        return std::find_if(all.begin(), all.end(), [&](const Process& p) { return p.pid == pid; });
    };
    const auto self = find(getpid());
    ASSERT_NE(self, all.end());
    EXPECT_EQ(self->ppid, getppid());
    const auto spawned = find(child.pid());
    ASSERT_NE(spawned, all.end());
    EXPECT_EQ(spawned->ppid, getpid());
    EXPECT_EQ(spawned->args, "sh -c sleep 30; exit 0 name two  spaces");
}
