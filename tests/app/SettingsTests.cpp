/*
 * Tests for Settings, each built on an INI file at its own fresh path so that no test sees
 * another's values. They cover defaults read from Settings::table() with nothing written, the
 * location of the user's file, the changed signal firing once per real change, values written
 * under their key name and read back by a new instance, text that is not a boolean falling back to
 * the default, and a file that cannot be written being logged once while the new value still holds
 * in memory.
 */
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "AppTest.hpp"
#include "StoreFixture.hpp"
#include "app/Model/Settings.hpp"

using namespace korvane;
using namespace korvane::test;
using Key = Settings::Key;

namespace {

// The static counter gives every call its own subfolder, for example settings-0/Korvane.conf and
// then settings-1/Korvane.conf. The folder is not created here, so a Settings that never writes
// leaves nothing on disk.
std::filesystem::path freshFile() {
    static int counter = 0;
    return testHome() / ("settings-" + std::to_string(counter++)) / "Korvane.conf";
}

std::unique_ptr<QSettings> storageAt(const std::filesystem::path& file) {
    // The explicit path and IniFormat let the tests read the written text directly and check for
    // lines such as integrityOn=false.
    return std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
}

}  // namespace

TEST(Settings, FreshInstallReadsDefaultsAndWritesNothing) {
    const auto file = freshFile();
    Settings settings(storageAt(file));
    for (const auto& entry : Settings::table())
        EXPECT_EQ(settings.value(entry.key), entry.key != Key::copyHijackCheckOn) << entry.name;
    EXPECT_FALSE(settings.onboardingDone());
    // Reading values, defaults included, must not create the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Settings, UserFileIsUnderTheConfigFolder) {
    // The user's file sits under testHome() at .config/Korvane/Korvane.conf.
    EXPECT_EQ(Settings::userStorage()->fileName().toStdString(), (testHome() / ".config/Korvane/Korvane.conf").string());
}

TEST(Settings, ChangeIsWrittenUnderItsKeyAndEmittedOnce) {
    const auto file = freshFile();
    {
        Settings settings(storageAt(file));
        QSignalSpy spy(&settings, &Settings::changed);
        // integrityOn already reads true by default, so this set neither emits nor creates the
        // file.
        settings.set(Key::integrityOn, true);  // already the value: nothing
        EXPECT_EQ(spy.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(file));
        settings.set(Key::integrityOn, false);
        // The second identical set is ignored, so the count stays at 1.
        settings.set(Key::integrityOn, false);
        ASSERT_EQ(spy.count(), 1);
        // The signal's arguments are the key first and then the new value.
        EXPECT_EQ(spy[0][0].value<Key>(), Key::integrityOn);
        EXPECT_FALSE(spy[0][1].toBool());
        settings.setOnboardingDone(true);
    }
    // The file is read only after the block has ended, so the Settings and its QSettings are
    // already destroyed.
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("integrityOn=false"), std::string::npos) << text;
    EXPECT_NE(text.find("onboardingDone=true"), std::string::npos) << text;
    // Keys that were never set are not written; they keep reading their default.
    EXPECT_EQ(text.find("downloadGuardOn"), std::string::npos) << text;

    Settings again(storageAt(file));
    EXPECT_FALSE(again.value(Key::integrityOn));
    // downloadGuardOn is absent from the file and still reads its default of true.
    EXPECT_TRUE(again.value(Key::downloadGuardOn));
    EXPECT_TRUE(again.onboardingDone());
}

TEST(Settings, ValueThatIsNotABooleanReadsAsTheDefault) {
    const auto file = freshFile();
    std::filesystem::create_directories(file.parent_path());
    // maybe is not a boolean, so copyHijackCheckOn reads its default of false. promptWatchOn
    // defaults to true, so reading false proves that the file itself was read.
    std::ofstream(file) << "[General]\ncopyHijackCheckOn=maybe\npromptWatchOn=false\n";
    Settings settings(storageAt(file));
    EXPECT_FALSE(settings.value(Key::copyHijackCheckOn));
    EXPECT_FALSE(settings.value(Key::promptWatchOn));
}

// Keeps each logged message so the test can count them and check their text.
struct RecordingLog final : Platform::SystemLog {
    void write(std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

TEST(Settings, UnwritableFileIsLoggedOnceAndTheValueHoldsForTheRun) {
    RecordingLog log;
    // A regular file in place of the folder: nothing can be written below it, not even by root.
    const auto blocker = freshFile().parent_path();
    std::filesystem::create_directories(blocker.parent_path());
    // Writes a regular file at the path where the settings folder would have to be created.
    std::ofstream(blocker) << "x";
    Settings settings(storageAt(blocker / "Korvane.conf"), &log);
    settings.set(Key::notificationsOn, false);
    // Two failing writes in a row should still produce only one log line.
    settings.set(Key::linkCheckOn, false);
    // The value set in memory holds for the run even though it could not be saved.
    EXPECT_FALSE(settings.value(Key::notificationsOn));
    ASSERT_EQ(log.lines.size(), 1u);
    // rfind(..., 0) == 0 is a prefix check, so text may follow the fixed opening of the message.
    EXPECT_EQ(log.lines[0].rfind("settings could not be written", 0), 0u) << log.lines[0];
}
