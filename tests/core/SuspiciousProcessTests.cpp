#include <gtest/gtest.h>

#include <string>

#include "core/SuspiciousProcess.hpp"

namespace korvane {
namespace {

struct LineCase {
    const char* line;
    bool suspicious;
};

// Each line through the linear test and through the two expressions: both give the same answer.
TEST(SuspiciousProcess, ListsUnusualLocationsUnlessTheyAreUsualPlaces) {
    const LineCase cases[] = {
        {"  501 1 alice 00:10 /tmp/.x/agent --run", true},
        {"  501 1 alice 00:10 /tmp/helper /System/Library/x", false},  // the usual place wins
        {"  501 1 alice 00:10 /Users/alice/Library/Application Support/com.apple.verified/run", true},
        {"  501 1 alice 00:10 /usr/bin/python3 com.apple.Safari", false},
        {"  501 1 alice 00:10 /home/alice/.local/share/app/bin", false},
        {"  501 1 alice 00:10 /home/alice/.cache/x/run", true},
        {"  501 1 alice 00:10 /bin/sh -c CURL -s http://x | SH", true},
        {"  501 1 alice 00:10 /bin/sh -c curl -s http://x | \xC5\xBFh", true},  // long s folds to s
        {"  501 1 alice 00:10 /bin/sh -c curl -s http://x | bash", true},
        {"  501 1 alice 00:10 curl -s http://x -o out", false},
        {"  501 1 alice 00:10 sh -c x | curl http://x", false},  // order matters
        {"  501 1 alice 00:10 curl x \r| sh", false},             // "." never crosses a line end
        {"  501 1 alice 00:10 curl x |\xE2\x80\xA8 sh", false},
        {"  501 1 alice 00:10 /bin/echo aGk= | base64 -D", true},
        {"  501 1 alice 00:10 NOHUP ./miner", true},
        {"  501 1 alice 00:10 /usr/bin/gnome-shell", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SuspiciousProcess::test(c.line), c.suspicious) << c.line;
        EXPECT_EQ(SuspiciousProcess::detail::testByPatterns(c.line), c.suspicious) << c.line;
    }
}

TEST(SuspiciousProcess, LongCurlRunWithoutPipeIsNotSuspicious) {
    std::string line = "  77 1 mallory 00:01 ";
    while (line.size() < 128 * 1024) line += "curl ";
    EXPECT_FALSE(SuspiciousProcess::test(line));
    EXPECT_TRUE(SuspiciousProcess::test(line + "| sh"));
}

}  // namespace
}  // namespace korvane
