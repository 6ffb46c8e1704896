// The alert log survives its writer being killed at any moment: the file on disk is always a
// complete, decodable log (the previous one or the new one, never a part).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "AppTest.hpp"
#include "app/Guards/Finding.hpp"
#include "app/Guards/StateFile.hpp"

extern char** environ;

using namespace korvane;

namespace {

pid_t startWriter(const std::filesystem::path& support, const std::string& prefix) {
    const std::string program = KORVANE_FINDINGS_WRITER;
    const std::string folder = support.string();
    const std::string count = "100000";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(count.c_str()), const_cast<char*>(prefix.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// "R<round> <n>" -> n + 1 writes that round's writer completed.
int writesIn(const std::string& title) { return std::stoi(title.substr(title.find(' ') + 1)) + 1; }

}  // namespace

TEST(AlertLogCrash, KilledWriterNeverLeavesAPartialFile) {
    const auto support = testHome() / "crash";
    std::filesystem::create_directories(support);
    const auto file = support / FindingLog::kFileName;
    std::mt19937 random(std::random_device{}());
    // Starting the writer takes from tens of milliseconds to seconds on a loaded machine, so each
    // round first waits for the round's first write to land, then kills at a random moment of
    // the writes that follow (a write takes a few milliseconds).
    std::uniform_int_distribution<int> delay(0, 120);
    const auto roundHasWritten = [&file](const std::string& prefix) {
        const auto bytes = StateFile::read(file);
        if (!bytes) return false;
        try {
            const auto log = FindingLog::decode(*bytes);
            return !log.empty() && log.front().title.rfind(prefix + " ", 0) == 0;
        } catch (...) {
            return false;
        }
    };

    int writes = 0, kills = 0, rounds = 0;
    while ((writes < 300 || kills < 30) && rounds < 400) {
        const std::string prefix = "R" + std::to_string(rounds++);
        const pid_t child = startWriter(support, prefix);
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!roundHasWritten(prefix) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
        ++kills;

        const auto bytes = StateFile::read(file);
        if (!bytes) continue;  // killed before its first write ever landed
        std::vector<Finding> log;
        ASSERT_NO_THROW(log = FindingLog::decode(*bytes)) << "round " << prefix << ", " << bytes->size() << " bytes";
        ASSERT_LE(log.size(), FindingLog::kCapacity);
        ASSERT_FALSE(log.empty());
        if (log.front().title.rfind(prefix + " ", 0) == 0) writes += writesIn(log.front().title);
    }
    EXPECT_GE(writes, 300) << "in " << rounds << " rounds";
    RecordProperty("writes", writes);
    RecordProperty("kills", kills);

    // The next start clears away the temporary files of interrupted writes.
    const pid_t last = fork();
    if (last == 0) {
        execl(KORVANE_FINDINGS_WRITER, KORVANE_FINDINGS_WRITER, support.c_str(), "1", "last", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(last, &status, 0), last);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& entry : std::filesystem::directory_iterator(support))
        EXPECT_EQ(entry.path().filename(), FindingLog::kFileName) << entry.path();
}
