/*
 * Tests the view that starts an exposure scan, shows its progress and stop button, and lays out
 * the report. One test plants a recovery phrase in two files, two browser extension manifests and
 * an app bundle in a test home, then runs a real WalletScanner through the view. It checks the
 * report's texts and that no word of the phrase is shown. The other drives ScanView through start,
 * stop and state callbacks, changing the state and calling refresh. Helpers gather every visible
 * text and, on request, save screenshots in light and dark themes.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>

#include "AppTest.hpp"
#include "app/UI/DesignSystem.hpp"
#include "app/UI/ScanView.hpp"

using namespace korvane;
namespace fs = std::filesystem;
namespace DS = korvane::DesignSystem;

namespace {

// The phrase planted in the files; the report must label it with its checksum and show none of its
// words.
const std::string kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";

// Texts of labels, buttons and pills under root; U+200B is removed from label text so expected
// phrases match it as plain text.
QStringList texts(const QWidget* root) {
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) out << label->text().remove(QChar(0x200B));
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) out << button->text();
    for (const DS::Pill* pill : root->findChildren<DS::Pill*>()) out << pill->text();
    return out;
}

// The first push button whose text is exactly text, or nullptr when none matches.
QPushButton* buttonNamed(const QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Saves what the user would see when KORVANE_SCREENSHOTS names a folder.
void keepScreenshot(QWidget& view, const std::string& name) {
    const char* folder = std::getenv("KORVANE_SCREENSHOTS");
    // An unset or empty variable means no screenshot.
    if (folder == nullptr || *folder == '\0') return;
    view.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Every place the scanner looks lies under home; tools point at a folder that is never created.
WalletScanner::Places placesIn(const fs::path& home) {
    WalletScanner::Places places;
    places.home = home;
    places.documentFolders = {home / "Documents", home / "Desktop"};
    places.applicationFolders = {home / "root/Applications", home / "Applications"};
    places.seenFile = home / "extensions-seen.json";
    places.tools = Inspector::Tools::inFolder(home / "no-tools");
    return places;
}

void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

TEST(ScanView, StartsAScanAndShowsItsReportWithoutTheSecret) {
    const fs::path home = testHome() / "view";
    write(home / "Documents/Wallet backup.txt", "My Ledger wallet seed\n" + kLegal + "\n");
    write(home / "Desktop/keys/old-notes.md", "seed: " + kLegal);
    write(home / ".config/google-chrome/Default/Extensions/nkbihfbeogaeaoehlefnkodbefgpgknn/1.0_0/manifest.json",
          R"({"name":"MetaMask"})");
    // Same name as the other manifest but a different ID, so the report should show "Not the
    // official ID" beside the "Official" one.
    write(home / ".config/google-chrome/Default/Extensions/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/2.0_0/manifest.json",
          R"({"name":"MetaMask Pro"})");
    // A bundle reporting version 7.2.8, which the report should tie to an account takeover bug.
    write(home / "root/Applications/Telegram Desktop.app/Contents/Info.plist",
          R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleShortVersionString</key>)"
          R"(<string>7.2.8</string></dict></plist>)");

    WalletScanner scanner({}, placesIn(home));
    std::unique_ptr<ScanView> view(scanViewFor(scanner));
    view->resize(640, 760);
    view->show();
    EXPECT_TRUE(view->includeImagesSwitch()->isChecked());
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->stopButton()->isVisible());
    keepScreenshot(*view, "scan-before");

    // With the switch off no images are read, so the summary reads "0 images".
    view->includeImagesSwitch()->setChecked(false);  // no recognition engine needed here
    view->startButton()->click();
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_TRUE(view->stopButton()->isVisible());
    // The scan runs while the test waits for up to 30 seconds.
    ASSERT_TRUE(waitFor([&] { return !scanner.isScanning(); }, 30000));
    EXPECT_EQ(view->progressLabel()->plainText(), "Scan complete");
    // The bar runs 0 to 1000: a finished scan is 1000, and 0.4 in the next test is 400.
    EXPECT_EQ(view->progressBar()->value(), 1000);
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->stopButton()->isVisible());

    const QStringList shown = texts(view->reportArea());
    const QString all = shown.join("\n");
    for (const char* expected :
         {"Exposure scan found secrets in plain sight", "2 files with a recovery phrase or key", "Wallet backup.txt",
          "old-notes.md", "Recovery phrase (12 words, valid checksum)", "Metamask", "MetaMask", "Not the official ID",
          "Official", "Telegram Desktop 7.2.8", "Telegram Desktop 7.2.8 has a one-click account takeover bug",
          "2 text files · 0 images"})
        EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.toStdString();
    // One "Show in Files" button for each of the two files.
    EXPECT_EQ(shown.count("Show in Files"), 2);
    for (const char* secretWord : {"sausage", "yellow", "winner"}) EXPECT_FALSE(all.contains(secretWord));
    keepScreenshot(*view, "scan-after-light");

    // The same report redrawn in the dark theme for a screenshot, then the theme choice is reset
    // with nullopt.
    view->setPalette(darkThemePalette());
    DS::setDarkTheme(true);
    view->update();
    keepScreenshot(*view, "scan-after-dark");
    DS::setDarkTheme(std::nullopt);
}

TEST(ScanView, ShowsProgressStopAndAStoppedReport) {
    WalletScanner::Report stopped;
    stopped.cancelled = true;
    stopped.filesScanned = 25;
    stopped.unreadableFolders = {"Documents"};
    // Scanning, with progress text, a fraction of 0.4 and no report yet.
    ScanView::State state{true, "Reading notes.txt", 0.4, nullptr};
    int starts = 0, stops = 0;
    bool images = false;
    // The start callback records how often it ran and the image choice it was given.
    ScanView view({[&](bool includeImages) {
                       ++starts;
                       images = includeImages;
                   },
                   [&] { ++stops; }, [&] { return state; }});
    view.resize(640, 520);
    view.show();
    EXPECT_FALSE(view.startButton()->isEnabled());
    EXPECT_TRUE(view.stopButton()->isVisible());
    EXPECT_EQ(view.progressLabel()->plainText(), "Reading notes.txt");
    EXPECT_EQ(view.progressBar()->value(), 400);
    keepScreenshot(view, "scan-during");

    view.stopButton()->click();
    EXPECT_EQ(stops, 1);
    // After one click the stop button is disabled so a second stop cannot be sent.
    EXPECT_FALSE(view.stopButton()->isEnabled());

    // The scan is now over with a cancelled report; refresh reads the new state.
    state = {false, "Scan stopped", 1.0, &stopped};
    view.refresh();
    EXPECT_EQ(view.progressLabel()->plainText(), "Scan stopped");
    const QString all = texts(view.reportArea()).join("\n");
    for (const char* expected : {"Stopped", "Exposure scan finished", "25 text files · 0 images", "Could not open: Documents",
                                 "No recovery phrases, keys, wallet extensions or wallet apps were found"})
        EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.toStdString();

    ASSERT_EQ(buttonNamed(&view, "Start scan"), view.startButton());
    view.startButton()->click();
    EXPECT_EQ(starts, 1);
    // The image switch is on by default, so start receives true.
    EXPECT_TRUE(images);
}
