// The persistence baseline survives its writer being killed at any moment: the file on disk
// always decodes (the previous state or the new one, never a part).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "AppTest.hpp"
#include "app/Guards/PersistenceMonitor.hpp"
#include "app/Guards/StateFile.hpp"

using namespace korvane;

TEST(PersistenceStateCrash, KilledWriterNeverLeavesAFileThatDoesNotDecode) {
    const auto folder = testHome() / "baseline-crash";
    std::filesystem::create_directories(folder);
    const auto file = folder / "launch-baseline.json";
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(50, 600);

    const auto startWriter = [&] {
        const pid_t child = fork();
        if (child == 0) {
            execl(KORVANE_BASELINE_WRITER, KORVANE_BASELINE_WRITER, folder.c_str(), nullptr);
            _exit(127);
        }
        return child;
    };
    // The first writer runs until its first state is on disk, however slow the machine; every
    // later one is killed at a random moment of its rewriting.
    {
        const pid_t first = startWriter();
        ASSERT_GT(first, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        ASSERT_TRUE(std::filesystem::exists(file));
    }

    int decoded = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = startWriter();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        const auto bytes = StateFile::read(file);
        ASSERT_TRUE(bytes);
        const auto state = PersistenceMonitor::decode(*bytes);
        ASSERT_TRUE(state) << "round " << round << ", " << bytes->size() << " bytes";
        EXPECT_EQ(state->baseline.size(), 400u);
        ++decoded;
    }
    RecordProperty("decoded", decoded);
}
