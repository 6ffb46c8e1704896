// The store's settings and the guards' lifecycle, with guards that record what they are told.
#include <fstream>

#include "StoreFixture.hpp"

using namespace korvane;
using namespace korvane::test;
using Key = Settings::Key;

namespace {

// Records every start and stop in the shared list, even when the guard is already in that state.
// Only the running flag tracks the state.
struct FakeGuard final : GuardSwitch {
    FakeGuard(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void start() override {
        running = true;
        log.push_back("start " + name);
    }
    void stop() override {
        running = false;
        log.push_back("stop " + name);
    }
    bool isRunning() const override { return running; }
    std::string name;
    std::vector<std::string>& log;
    bool running = false;
};

// Turns each clipboard option call into an entry such as link on or hijack off.
struct FakeClipboard final : ClipboardSwitches {
    explicit FakeClipboard(std::vector<std::string>& log) : log(log) {}
    void setLinkCheckEnabled(bool on) override { log.push_back(std::string("link ") + (on ? "on" : "off")); }
    void setAutoClearSecrets(bool on) override { log.push_back(std::string("autoclear ") + (on ? "on" : "off")); }
    void setAddressGuardEnabled(bool on) override { log.push_back(std::string("address ") + (on ? "on" : "off")); }
    void setCopyHijackCheckEnabled(bool on) override { log.push_back(std::string("hijack ") + (on ? "on" : "off")); }
    void setUnknownAddressNoticeEnabled(bool on) override { log.push_back(std::string("unknown ") + (on ? "on" : "off")); }
    std::vector<std::string>& log;
};

struct FakeLoginItem final : Platform::LoginItem {
    // On failure it fills in the error and leaves the enabled state unchanged.
    bool setEnabled(bool enabled, std::string& error) override {
        if (fails) {
            error = "Permission denied";
            return false;
        }
        enabledNow = enabled;
        return true;
    }
    bool isEnabled() const override { return enabledNow; }
    bool fails = false;
    bool enabledNow = false;
};

struct RecordingLog final : Platform::SystemLog {
    void write(std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

class Lifecycle : public StoreTest {
protected:
    // The store gets the five guards, the clipboard options and a feed callback. All of them
    // append to calls, so one list shows their order.
    KorvaneStore& build() {
        auto o = outlets();
        o.loginItem = &loginItem;
        o.log = &log;
        // Records what the store tells the notification system, as notifications on or
        // notifications off.
        o.setNotificationsEnabled = [this](bool on) { calls.push_back(std::string("notifications ") + (on ? "on" : "off")); };
        store = std::make_unique<KorvaneStore>(support, makeSettings(), o);
        store->setGuards({&download, &clipboard, &persistence, &integrity, &prompt, &clipboardSwitches,
                          [this] { calls.push_back("feed"); }});
        return *store;
    }

    // Returns everything recorded so far and empties the list, so each check sees only the calls
    // made since the previous one.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    // All guards share one list, so the order in which the store reaches them is visible.
    FakeGuard download{"download", calls}, clipboard{"clipboard", calls}, persistence{"persistence", calls},
        integrity{"integrity", calls}, prompt{"prompt", calls};
    FakeClipboard clipboardSwitches{calls};
    FakeLoginItem loginItem;
    RecordingLog log;
};

// The order in which the store is expected to start the five guards.
const std::vector<std::string> kAllStarted = {"start download", "start clipboard", "start persistence",
                                              "start integrity", "start prompt"};

}  // namespace

TEST_F(Lifecycle, StartCopiesTheClipboardOptionsStartsTheFeedThenTheGuardsOnce) {
    auto& s = build();
    // Building the store already passes the notifications setting on, but starts no guard.
    EXPECT_EQ(take(), std::vector<std::string>{"notifications on"});
    EXPECT_FALSE(download.running);
    s.start();
    // The options are copied from their defaults first; hijack is off because copyHijackCheckOn
    // defaults to false. The feed comes next, and the guards last.
    std::vector<std::string> expected = {"link on", "autoclear on", "address on", "hijack off", "unknown on", "feed"};
    expected.insert(expected.end(), kAllStarted.begin(), kAllStarted.end());
    EXPECT_EQ(take(), expected);
    s.start();
    // A second start is ignored entirely.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(s.activeGuardCount(), 5);
    EXPECT_FALSE(std::filesystem::exists(support / "Korvane.conf"));  // nothing written
}

TEST_F(Lifecycle, ChangeBeforeStartIsWrittenButStartsNothing) {
    auto& s = build();
    take();
    s.setSetting(Key::integrityOn, false);
    // The option reaches the clipboard switches at once even before start, because only guard
    // starts wait for it.
    s.setSetting(Key::linkCheckOn, false);  // the clipboard guard hears it; no guard starts
    EXPECT_EQ(take(), std::vector<std::string>{"link off"});
    EXPECT_TRUE(std::filesystem::exists(support / "Korvane.conf"));
    s.start();
    const auto started = take();
    // At start the integrity guard is told to stop, so it is off, and the count becomes 4.
    EXPECT_NE(std::find(started.begin(), started.end(), "stop integrity"), started.end());
    EXPECT_EQ(s.activeGuardCount(), 4);
}

TEST_F(Lifecycle, GuardSwitchReappliesAllFiveAndOptionsTouchOnlyTheClipboardGuard) {
    auto& s = build();
    s.start();
    take();
    s.setSetting(Key::clipboardGuardOn, false);
    // Changing one guard's switch reapplies all five in order: each guard that is still on
    // receives start again, and only the clipboard guard stops.
    EXPECT_EQ(take(), (std::vector<std::string>{"start download", "stop clipboard", "start persistence",
                                                "start integrity", "start prompt"}));
    EXPECT_FALSE(clipboard.running);

    const std::pair<Key, std::string> options[] = {{Key::linkCheckOn, "link off"},
                                                   {Key::autoClearSecrets, "autoclear off"},
                                                   {Key::addressGuardOn, "address off"},
                                                   {Key::copyHijackCheckOn, "hijack on"},
                                                   {Key::unknownAddressNoticeOn, "unknown off"},
                                                   {Key::notificationsOn, "notifications off"}};
    for (const auto& [key, call] : options) {
        // Each option is flipped from its default; copyHijackCheckOn goes from false to true and
        // gives hijack on. Each flip reaches only its own switch, and no guard is started or
        // stopped.
        s.setSetting(key, !Settings::defaultValue(key));
        EXPECT_EQ(take(), std::vector<std::string>{call}) << Settings::name(key);
    }
    EXPECT_EQ(s.activeGuardCount(), 4);  // options are not counted
    s.setSetting(Key::linkCheckOn, false);  // unchanged: nothing at all
    EXPECT_TRUE(take().empty());
}

TEST_F(Lifecycle, LaunchAtLoginShowsWhatTheSystemReports) {
    auto& s = build();
    // The value comes from the login item's report, not from a stored setting.
    EXPECT_FALSE(s.launchAtLogin());
    s.setLaunchAtLogin(true);
    EXPECT_TRUE(s.launchAtLogin());
    s.setLaunchAtLogin(false);
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_TRUE(log.lines.empty());

    loginItem.fails = true;
    s.setLaunchAtLogin(true);
    // After a failure the switch still shows what the system reports, and the error is logged with
    // a fixed prefix.
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_EQ(log.lines, std::vector<std::string>{"launch at login failed: Permission denied"});
}

TEST_F(Lifecycle, AutostartEntryIsWrittenQuotedAndReadBack) {
    const auto entry = support / "autostart" / "korvane.desktop";
    // The path holds a space, a double quote and a dollar sign, to exercise quoting in the Exec
    // line.
    const auto item = Platform::makeLoginItem(entry, "/opt/My Apps/kor\"vane$1");
    std::string error;
    ASSERT_TRUE(item->setEnabled(true, error)) << error;
    const std::string text = StateFile::read(entry).value_or("");
    // The whole path is enclosed in quotes. The file holds two backslashes before the inner quote
    // and two before the dollar sign.
    EXPECT_NE(text.find("Exec=\"/opt/My Apps/kor\\\\\"vane\\\\$1\"\n"), std::string::npos) << text;
    EXPECT_TRUE(item->isEnabled());

    // A user who hid the entry in the desktop's settings: not enabled.
    std::ofstream(entry, std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(item->isEnabled());
    ASSERT_TRUE(item->setEnabled(false, error));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(item->isEnabled());

    // The folder is a file: the write fails with a description.
    const auto blocked = Platform::makeLoginItem(support / "blocker" / "x" / "korvane.desktop", "/bin/true");
    // The item is created first and the blocking file afterwards, since nothing is written until
    // setEnabled is called.
    std::ofstream(support / "blocker") << "x";
    EXPECT_FALSE(blocked->setEnabled(true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(blocked->isEnabled());
}

