#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/System/Shell.hpp"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kSh = "/bin/sh";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Shell::Result sh(const std::string& script, double timeout = 20, std::optional<std::string> input = std::nullopt) {
    return Shell::run(kSh, {"-c", script}, input, timeout);
}

}  // namespace

TEST(Shell, PassesArgumentsAsTheyAreAndReportsTheExitStatus) {
    auto r = Shell::run("/bin/echo", {"$HOME", "*", "a b", ""}, std::nullopt, 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out(), "$HOME * a b \n");
    EXPECT_EQ(r.err(), "");

    r = sh("echo out; echo err >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out(), "out\n");
    EXPECT_EQ(r.err(), "err\n");
}

TEST(Shell, DrainsBothOutputsAtOnce) {
    // Far more than a pipe holds on standard error, around a smaller write to standard output: a
    // runner that read one stream after the other would stall here.
    const auto r =
        sh("head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 100000 /dev/zero | tr '\\0' o;"
           " head -c 200000 /dev/zero | tr '\\0' E >&2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout, std::string(100000, 'o'));
    EXPECT_EQ(r.stderr, std::string(300000, 'e') + std::string(200000, 'E'));
}

TEST(Shell, StandardInputIsClosedOrCarriesExactlyTheText) {
    auto start = Clock::now();
    auto r = Shell::run("/bin/cat", {}, std::nullopt, 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout, "");
    EXPECT_LT(secondsSince(start), 2.0);

    r = Shell::run("/bin/cat", {}, std::string(), 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout, "");

    r = Shell::run("/bin/cat", {}, std::string("Y\n"), 10);
    EXPECT_EQ(r.stdout, "Y\n");

    // More than a pipe holds in both directions at once.
    std::string big;
    for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
    r = Shell::run("/bin/cat", {}, big, 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout, big);

    // A tool that exits without reading what it was given does not end the caller.
    r = sh("exit 0", 10, std::string(500000, 'x'));
    EXPECT_EQ(r.status, 0);
}

TEST(Shell, ToolsThatCannotStart) {
    const std::string notExecutable = ::testing::TempDir() + "/korvane-not-executable";
    std::ofstream(notExecutable) << "echo hi\n";
    for (const std::string& path :
         {std::string("/no/such/tool"), std::string("sh"), std::string(""), notExecutable, std::string("/tmp")}) {
        SCOPED_TRACE(path);
        const auto r = Shell::run(path, {"x"}, std::string("Y\n"), 5);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.stdout, "");
        EXPECT_FALSE(r.err().empty());
    }
    EXPECT_NE(Shell::run("/no/such/tool", {}, std::nullopt, 5).err().find("No such file"), std::string::npos);
}

TEST(Shell, InvalidUtf8IsReplacedAndLineFeedsKept) {
    const auto r = Shell::run("/usr/bin/printf", {"a\\377b\\300\\n\\n"}, std::nullopt, 5);
    EXPECT_EQ(r.stdout,
              "a\xFF"
              "b\xC0\n\n");
    EXPECT_EQ(r.out(),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\n\n");
}

TEST(Shell, ATimeLimitStopsTheToolAndKeepsItsOutput) {
    auto start = Clock::now();
    auto r = sh("echo before; exec sleep 30", 0.5);
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_GE(secondsSince(start), 0.5);
    EXPECT_EQ(r.status, SIGTERM);
    EXPECT_EQ(r.out(), "before\n");
}

TEST(Shell, AToolThatIgnoresTerminationIsKilled) {
    const auto start = Clock::now();
    const auto r = sh("trap '' TERM; echo ready; while :; do sleep 0.05; done", 0.3);
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, 0.3 + Shell::killGraceSeconds - 0.05);
    EXPECT_LT(elapsed, 0.3 + Shell::killGraceSeconds + 1.5);
    EXPECT_EQ(r.status, SIGKILL);
    EXPECT_EQ(r.out(), "ready\n");
}

TEST(Shell, ALeftoverChildHoldingTheOutputIsNotWaitedForLong) {
    const auto start = Clock::now();
    const auto r = sh("sleep 6 & echo started", 20);
    EXPECT_LT(secondsSince(start), Shell::killGraceSeconds + 1.5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out(), "started\n");
}

TEST(Shell, NoDescriptorReachesTheTool) {
    // A descriptor this process left inheritable, and other runs starting tools at the same time.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    std::vector<std::thread> others;
    for (int i = 0; i < 3; ++i)
        others.emplace_back([] {
            for (int k = 0; k < 10; ++k) Shell::run("/bin/cat", {}, std::string("x"), 5);
        });
    for (int k = 0; k < 10; ++k) {
        const auto r = Shell::run(KORVANE_FD_PROBE, {}, std::nullopt, 10);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out(), "");
    }
    for (auto& t : others) t.join();
    ::close(stray);
}

TEST(Shell, SeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int k = 0; k < 15; ++k) {
                const std::string word = std::to_string(t) + "-" + std::to_string(k);
                const auto r = Shell::run(kSh, {"-c", "cat; echo \"$0\" >&2; exit $1", word, std::to_string(k % 3)},
                                          word + "\n", 10);
                if (r.status != k % 3 || r.out() != word + "\n" || r.err() != word + "\n") ++failures[t];
            }
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(Shell, BlockedOrIgnoredSignalsOfTheCallerDoNotReachTheTool) {
    // The caller ignores SIGTERM and blocks SIGINT; the tool still ends at its time limit on SIGTERM.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &previous);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const auto start = Clock::now();
    const auto r = Shell::run("/bin/sleep", {"30"}, std::nullopt, 0.3);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(r.status, SIGTERM);
    EXPECT_LT(secondsSince(start), 1.5);
}
