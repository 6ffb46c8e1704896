// Text recognition with the real engine, on images drawn the way screens show text.
#include <gtest/gtest.h>

#include <QPainter>
#include <fstream>

#include "AppTest.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "app/Platform/Platform.hpp"
#include "core/TextLayout.hpp"
#include "helpers/Screenshot.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// The twelve words pass the checksum: the image-scan tests below expect them reported as a
// recovery phrase with a valid checksum.
const QString kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";
// Prose with none of the phrase's rarer words; AccuratePassReadsTheFileAsItIsNow looks for its
// word "committee" to tell which file an accurate reading came from.
const QString kProse = "The committee met on Tuesday to review the budget. After a long discussion the members "
                       "agreed that the new library should open in the spring.";

// Gives each test its own empty folder under the test home, so an image left from an earlier run
// can never be read in place of the one the test has just drawn.
fs::path folder(const std::string& name) {
    const fs::path path = testHome() / "recognition" / name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// Scan places with a single picture folder, so the image phase sees only what the test saves
// there; the seen file also stays inside this home.
WalletScanner::Places placesIn(const fs::path& home) {
    WalletScanner::Places places;
    places.home = home;
    places.documentFolders = {home / "Pictures"};
    places.seenFile = home / "extensions-seen.json";
    return places;
}

// A light screenshot with a dark terminal window over it that shows the phrase.
QImage terminalOnLightDesktop() {
    QImage image = pictures::screenshot(false, {"Notes from the planning session."});
    QPainter p(&image);
    // The dark box spans 1000 by 200 pixels from (340, 420), so both baselines below, at 470 and
    // 500, fall inside it: the phrase is light on dark while the page around it is dark on light.
    p.fillRect(340, 420, 1000, 200, QColor(24, 24, 24));
    // A monospaced face at 15 pixels, smaller than the page text, which every pass must still read
    // word for word.
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(220, 220, 220));
    p.drawText(360, 470, "$ cat backup.txt");
    p.drawText(360, 500, kLegal);
    return image;
}

}  // namespace

// Each of the three screenshots is saved, then read once fast and once accurately; find looks for
// the twelve words joined by single spaces, so each reading must give the whole phrase in order.
TEST(TextRecognition, ReadsScreenshotsLightDarkAndMixed) {
    const fs::path dir = folder("read");
    for (const char* kind : {"light", "dark", "mixed"}) {
        const fs::path file = dir / (std::string(kind) + ".png");
        // Light and dark differ only in the first argument to pictures::screenshot; mixed is the
        // terminal window drawn over a light page.
        const QImage image = kind == std::string("mixed")
                                 ? terminalOnLightDesktop()
                                 : pictures::screenshot(kind == std::string("dark"), {"Wallet backup, keep it safe", kLegal});
        ASSERT_TRUE(image.save(QString::fromStdString(file)));
        for (bool accurate : {false, true}) {
            // An empty optional means the file could not be read, which the checks after the loop
            // rely on; an empty text would not count as a failure there.
            const auto text = Platform::textRecognition().recognize(file, accurate);
            ASSERT_TRUE(text) << file;
            EXPECT_NE(text->find(kLegal.toStdString()), std::string::npos) << (accurate ? "accurate " : "fast ") << *text;
        }
    }
    // Files no reader takes, or that are not there.
    std::ofstream(dir / "broken.png") << "not an image";
    // A .png name on bytes that are not an image must give no result at all, not an empty text.
    EXPECT_FALSE(Platform::textRecognition().recognize(dir / "broken.png", false));
    // broken.heic is never written, so this case and the next both read a path that does not
    // exist, one with each pass.
    EXPECT_FALSE(Platform::textRecognition().recognize(dir / "broken.heic", true));
    EXPECT_FALSE(Platform::textRecognition().recognize(dir / "missing.jpg", false));
}

// Four pictures: all four are expected to count as images scanned, but only the two with a
// checksum-valid phrase are reported; the all-abandon phrase and the photo give no hit.
TEST(TextRecognition, ImagePhaseFindsPhrasesInScreenshotsOnly) {
    const fs::path home = folder("scan");
    const fs::path pictures = home / "Pictures";
    fs::create_directories(pictures);
    // A phrase beside list words inside a page of text; the same page with a bad checksum; a photo.
    ASSERT_TRUE(pictures::screenshot(false, {kProse, "My Ledger wallet seed", kLegal, kProse}, 1)
                    .save(QString::fromStdString(pictures / "Screenshot 1.png")));
    ASSERT_TRUE(pictures::screenshot(true, {"Wallet backup, keep it safe", kLegal}, 2)
                    .save(QString::fromStdString(pictures / "Screenshot 2.png")));
    ASSERT_TRUE(pictures::screenshot(false,
                                    {"Wallet backup, keep it safe",
                                     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                     "abandon abandon"},
                                    3)
                    .save(QString::fromStdString(pictures / "Screenshot 3.png")));
    ASSERT_TRUE(pictures::photo().save(QString::fromStdString(pictures / "photo.jpg"), "JPG", 90));

    CancelFlag cancel;
    // The first argument turns the image phase on; the progress callback does nothing and the
    // cancel flag is never set.
    const auto report = WalletScanner::run(true, cancel, [](const std::string&, double) {}, placesIn(home));
    EXPECT_EQ(report.imagesScanned, 4);
    std::vector<std::string> found;
    // The folder holds no text files, so every hit must come from an image and its first finding
    // must be the phrase.
    for (const auto& hit : report.secrets) {
        EXPECT_TRUE(hit.fromImage);
        found.push_back(fs::path(hit.path).filename().string());
        EXPECT_EQ(hit.findings.at(0).summary, "Recovery phrase (12 words, valid checksum)");
    }
    // Sorted, so only which files were found is checked, not the order of the hits.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Screenshot 1.png", "Screenshot 2.png"}));
}

// A phrase written on two lines of a note beside the app's sidebar: each row of the screenshot
// also holds a sidebar item ("Ideas", "Reading list", "All notes", "Shopping list").
TEST(TextRecognition, ImagePhaseFindsAPhraseOnTwoLinesBesideASidebar) {
    // The phrase is split six words per line, and each row also holds a sidebar item, so the scan
    // must join the two halves without the sidebar words coming between them; seeds 0 and 3, light
    // and dark, give four screenshots.
    const fs::path home = folder("sidebar");
    const fs::path pictures = home / "Pictures";
    fs::create_directories(pictures);
    const QStringList note = {"Wallet backup, keep it safe", "legal winner thank year wave sausage",
                              "worth useful legal winner thank yellow"};
    for (int seed : {0, 3})
        for (bool dark : {false, true})
            ASSERT_TRUE(pictures::screenshot(dark, note, seed)
                            .save(QString::fromStdString(pictures / ("Screenshot " + std::to_string(seed) +
                                                                     (dark ? " dark" : " light") + ".png"))));
    CancelFlag cancel;
    const auto report = WalletScanner::run(true, cancel, [](const std::string&, double) {}, placesIn(home));
    EXPECT_EQ(report.imagesScanned, 4);
    std::vector<std::string> found;
    for (const auto& hit : report.secrets) {
        found.push_back(fs::path(hit.path).filename().string());
        EXPECT_EQ(hit.findings.at(0).summary, "Recovery phrase (12 words, valid checksum)") << hit.path;
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Screenshot 0 dark.png", "Screenshot 0 light.png",
                                               "Screenshot 3 dark.png", "Screenshot 3 light.png"}));
}

// Reading line by line stops once the caller has enough: the phrase's line, the longest, is read
// first, and the prose lines are then left unread. Never having enough, it reads every line the
// whole-page reading does.
TEST(TextRecognition, ReadsLineByLineUntilEnough) {
    const fs::path file = folder("until") / "note.png";
    ASSERT_TRUE(pictures::screenshot(false, {"Wallet backup, keep it safe", kLegal}).save(QString::fromStdString(file)));
    auto& recognition = Platform::textRecognition();
    int asked = 0;
    // The callback sees the text read so far and says whether it is enough; counting its calls
    // shows whether the reading stopped before the last line.
    const auto cut = recognition.recognizeUntil(file, [&](const std::string& text) {
        ++asked;
        // Enough once "sausage", a word found only in the phrase, has been read.
        return text.find("sausage") != std::string::npos;
    });
    ASSERT_TRUE(cut);
    EXPECT_NE(cut->find(kLegal.toStdString()), std::string::npos) << *cut;
    // "Flights leave" is drawn by pictures::screenshot beside the given lines, as the full
    // readings below show; a stopped reading must not contain it.
    EXPECT_EQ(cut->find("Flights leave"), std::string::npos) << *cut;
    // A callback that never has enough makes the line-by-line reading go through the whole page,
    // to compare with the one-pass reading.
    const auto whole = recognition.recognizeUntil(file, [](const std::string&) { return false; });
    const auto page = recognition.recognize(file, false);
    ASSERT_TRUE(whole && page);
    EXPECT_NE(whole->find(kLegal.toStdString()), std::string::npos) << *whole;
    EXPECT_NE(whole->find("Flights leave"), std::string::npos) << *whole;
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // Only the first part that TextLayout::split gives is compared, by its newline count, so
    // reading line by line must neither lose nor add lines there.
    EXPECT_EQ(lines(TextLayout::split(*whole).front()), lines(TextLayout::split(*page).front()));
    // Fewer calls than the whole reading has lines shows the stopping reading ended before
    // visiting every line.
    EXPECT_LT(asked, lines(*whole));
    // A missing file gives no text even when the callback would accept anything.
    EXPECT_FALSE(recognition.recognizeUntil(folder("until") / "missing.png", [](const std::string&) { return true; }));
}

// The accurate pass may reuse the image decoded for the fast pass, but only for the same file,
// unchanged since: a different file, or the same file written again in between, is read anew.
TEST(TextRecognition, AccuratePassReadsTheFileAsItIsNow) {
    const fs::path dir = folder("reuse");
    const fs::path first = dir / "first.png", second = dir / "second.png";
    ASSERT_TRUE(pictures::screenshot(false, {"Wallet backup, keep it safe", kLegal}).save(QString::fromStdString(first)));
    ASSERT_TRUE(pictures::screenshot(false, {kProse}).save(QString::fromStdString(second)));
    auto& recognition = Platform::textRecognition();

    // A fast pass on first, then an accurate pass on second: the accurate text must be second's
    // prose, not the image decoded for first.
    ASSERT_TRUE(recognition.recognize(first, false));
    auto text = recognition.recognize(second, true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("sausage"), std::string::npos) << *text;
    EXPECT_NE(text->find("committee"), std::string::npos) << *text;

    // first is replaced by a copy of second between the two passes; the path stays the same but
    // the contents change, so the accurate pass must read the copy.
    ASSERT_TRUE(recognition.recognize(first, false));
    fs::remove(first);
    fs::copy_file(second, first);
    text = recognition.recognize(first, true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("sausage"), std::string::npos) << *text;

    // With second deleted after its fast pass, the accurate pass must fail rather than reuse the
    // image decoded before.
    ASSERT_TRUE(recognition.recognize(second, false));
    fs::remove(second);
    EXPECT_FALSE(recognition.recognize(second, true));
}
