/*
 * Tests the exposure scan on hand-built home folders: text documents, clipboard-manager stores,
 * pictures, browser extensions, messaging apps and wallet apps. Each test builds a Home, or a
 * PictureHome whose pictures are read by FakeRecognition, writes files into its places, runs the
 * scan through Home::scan or the window object's start, and checks the Report's hits, counts and
 * flags. FakeRecognition answers from its fast, accurate and cut tables by file name and counts
 * calls, so tests can tell which pictures were read and by which pass. The last tests also run the
 * command-line tool as its own process and compare its JSON report.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "AppTest.hpp"
#include "app/Guards/WalletData.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "core/Crypto.hpp"
#include "tests/system/HistoryStoreFormats.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// These twelve words pass the checksum; tests that need a phrase failing it use twelve abandons
// instead.
const std::string kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";
// Ends with a newline, so pages built by joining copies keep their lines apart.
const std::string kProse =
    "The committee met on Tuesday to review the budget. After a long discussion about the schedule, the members "
    "agreed that the new library should open in the spring, and that the old building would be sold at auction.\n";

// Creates missing parent folders and writes in binary mode, so NUL and non-UTF-8 bytes reach the
// file unchanged.
void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A fresh home folder per test, with the scan's places inside it.
struct Home {
    fs::path home;
    WalletScanner::Places places;

    // Removing the folder first makes each Home start empty, even when a name is reused: the
    // clipboard test builds Home("history") once per case.
    explicit Home(const std::string& name) : home(testHome() / "homes" / name) {
        fs::remove_all(home);
        fs::create_directories(home);
        places.home = home;
        for (const char* folder : {"Desktop", "Documents", "Downloads", "Pictures"})
            places.documentFolders.push_back(home / folder);
        // A system-like folder under root, then the user's own; tests index them as [0] and [1].
        places.applicationFolders = {home / "root/Applications", home / "Applications"};
        // The seen file's folder is created up front, inside this home.
        places.seenFile = home / ".local/share/Korvane/extensions-seen.json";
        fs::create_directories(places.seenFile.parent_path());
        // Tools are looked up in a folder that is never created, so no external tool is found.
        places.tools = Inspector::Tools::inFolder(home / "no-tools");
    }

    // Runs the scan synchronously with progress ignored and a default-made CancelFlag that nothing
    // sets.
    WalletScanner::Report scan(bool includeImages = false, const CancelFlag& cancel = CancelFlag()) const {
        return WalletScanner::run(includeImages, cancel, [](const std::string&, double) {}, places);
    }
};

// Hit paths in report order; tests compare whole vectors, so the order of the hits is checked too.
std::vector<std::string> secretPaths(const WalletScanner::Report& report) {
    std::vector<std::string> out;
    for (const auto& hit : report.secrets) out.push_back(hit.path);
    return out;
}

// Writes a manifest at Extensions/<id>/<version>/manifest.json under a browser profile, the layout
// the scan reads; the version folder defaults to 1.0.0_0.
void chromeExtension(const fs::path& profile, const std::string& id, const std::string& manifest,
                     const std::string& version = "1.0.0_0") {
    write(profile / "Extensions" / id / version / "manifest.json", manifest);
}

// Stands in for the platform's text recognition: the text of each image by file name.
class FakeRecognition : public Platform::TextRecognition {
public:
    // Text returned per file name for each pass; a name missing from the table reads as a failed
    // recognition.
    std::map<std::string, std::string> fast, accurate;
    std::map<std::string, std::string> cut;  // what a line-by-line reading stopped at, by file name
    // Atomic, since tests such as WindowObjectStop read them while the scan is still running.
    std::atomic<int> calls{0}, accurateCalls{0};
    // Runs at the start of each recognize call; WindowObjectStop uses it to hold recognition until
    // released.
    std::function<void()> onCall;

    // Counts every call, then looks the file name up in the pass's table.
    std::optional<std::string> recognize(const fs::path& image, bool isAccurate) override {
        ++calls;
        if (onCall) onCall();
        auto& table = isAccurate ? accurate : fast;
        if (isAccurate) ++accurateCalls;
        const auto it = table.find(image.filename().string());
        if (it == table.end()) return std::nullopt;
        return it->second;
    }
    // Imitates a line-by-line reading: when the cut text satisfies enough, it is returned as the
    // stopped reading and counted as one call; otherwise the whole fast text is returned, as if
    // every line had been read.
    std::optional<std::string> recognizeUntil(const fs::path& image, const Enough& enough) override {
        const auto it = cut.find(image.filename().string());
        if (it == cut.end() || !enough(it->second)) return recognize(image, false);
        ++calls;
        return it->second;
    }
};

// A home whose pictures are "read" by a FakeRecognition: each picture's age counts back from the
// moment the home was made, and its bytes are filler of the given size.
struct PictureHome : Home {
    FakeRecognition fake;
    // Fixed when the home is made, so the ages given to picture() are exact offsets from one
    // instant.
    const fs::file_time_type now = fs::file_time_type::clock::now();

    // The scan's places point at the fake, so no real recognition engine runs.
    explicit PictureHome(const std::string& name) : Home(name) { places.recognition = &fake; }
    // Not copyable: places.recognition points at this object's own fake, and a copy would still
    // point at the first.
    PictureHome(const PictureHome&) = delete;
    PictureHome& operator=(const PictureHome&) = delete;

    // The files are filler, not images, and the fake supplies their text; the size floor lies
    // between 10,000 bytes (tiny.png, skipped) and 10,001 (read in ImagesNewestFirstAndCapped),
    // and the default 20,000 clears it.
    void picture(const std::string& name, std::chrono::minutes age = {}, std::size_t size = 20'000) const {
        const fs::path file = home / "Pictures" / name;
        write(file, std::string(size, 'x'));
        // Backdates the modification time by age; image hits are expected newest first, as
        // FastReadingStoppedEarlyIsReadWholeWithoutAnAccurateText shows.
        fs::last_write_time(file, now - age);
    }
};

}  // namespace

TEST(WalletScanner, SummaryFinding) {
    using Report = WalletScanner::Report;
    // Only verified varies: in the impostor case, two hits with false and nullopt give a single
    // mismatch signal, so nullopt is not counted as a mismatch.
    auto ext = [](std::optional<bool> verified) {
        return WalletScanner::ExtensionHit{"id", "MetaMask", "Chrome", "Default", verified, false, "x"};
    };
    Report empty;
    empty.filesScanned = 3;
    Report secret;
    secret.filesScanned = 1;
    secret.secrets.push_back({"id", "/h/seed.txt", SecretDetector::scan(kLegal), false});
    Report twoOfficial;
    twoOfficial.extensions = {ext(true), ext(true)};
    Report impostor;
    impostor.extensions = {ext(false), ext(std::nullopt)};
    Report messenger;
    // A danger messenger and a danger wallet app each add their own signal; in these cases only a
    // secret changes the title.
    messenger.messengers.push_back({"id", "Telegram Desktop", "7.2.8", Assessment{{Severity::danger, "t", ""}}});
    messenger.apps.push_back({"id", "Exodus", "/Applications/Exodus.app", Assessment{{Severity::danger, "t", ""}}});

    struct Case {
        const Report* report;
        Severity severity;
        std::string title;
        std::string subtitle;
        std::vector<std::pair<Severity, std::string>> signals;
    };
    // Severity is the highest signal's: two verified extensions alone give caution, while a
    // mismatch, a secret, or a danger app or messenger gives danger.
    const std::vector<Case> cases = {
        {&empty, Severity::info, "Exposure scan finished", "3 files and 0 images checked", {}},
        {&secret,
         Severity::danger,
         "Exposure scan found secrets in plain sight",
         "1 files and 0 images checked",
         {{Severity::danger, "1 file with a recovery phrase or key"}}},
        {&twoOfficial,
         Severity::caution,
         "Exposure scan finished",
         "0 files and 0 images checked",
         {{Severity::caution, "2 wallet extensions in your browsers"}}},
        {&impostor,
         Severity::danger,
         "Exposure scan finished",
         "0 files and 0 images checked",
         {{Severity::danger, "1 wallet extension not matching the official store ID"},
          {Severity::caution, "2 wallet extensions in your browsers"}}},
        {&messenger,
         Severity::danger,
         "Exposure scan finished",
         "0 files and 0 images checked",
         {{Severity::danger, "1 wallet app with an invalid signature"},
          {Severity::danger, "Messaging app with a known session-theft vulnerability"}}},
    };
    for (const Case& c : cases) {
        const Finding f = WalletScanner::summaryFinding(*c.report);
        EXPECT_EQ(f.source, FindingSource::scan);
        EXPECT_EQ(f.severity, c.severity) << c.title;
        EXPECT_EQ(f.title, c.title);
        EXPECT_EQ(f.subtitle, c.subtitle);
        // A summary covers the whole scan, so it has no path, and every signal's detail is empty.
        EXPECT_FALSE(f.path);
        std::vector<std::pair<Severity, std::string>> signals;
        for (const Signal& s : f.signals) {
            signals.push_back({s.severity(), s.title()});
            EXPECT_EQ(s.detail(), "");
        }
        EXPECT_EQ(signals, c.signals);
    }
}

TEST(WalletScanner, TextFilesWithSecrets) {
    Home h("text");
    // Three copies of the prose put the phrase several hundred characters into ordinary text, not
    // alone in the file.
    const std::string page = kProse + kProse + kProse;
    write(h.home / "Documents/seed.txt", kLegal + "\n");
    write(h.home / "Documents/notes/backup.md", page + "Wallet backup, keep it safe\n" + kLegal + "\n" + page);
    // Extension case does not matter: .TXT is read like .txt.
    write(h.home / "Desktop/ledger.TXT", page + "My Ledger wallet seed\n" + kLegal + "\n" + page);
    // The all-abandon phrase fails the checksum, so this file is read and counted but not
    // reported.
    write(h.home / "Downloads/bad-checksum.txt", page + "Wallet backup, keep it safe\n" +
                                                      "abandon abandon abandon abandon abandon abandon abandon abandon "
                                                      "abandon abandon abandon abandon\n" + page);
    // A Latin-1 byte before the phrase; the file is still reported, so text that is not UTF-8 is
    // searched too.
    write(h.home / "Documents/latin1.txt", "caf\xE9 " + kLegal);                 // not UTF-8
    write(h.home / "Documents/.hidden.txt", kLegal);                             // hidden: not read
    write(h.home / "Documents/seed.docx", kLegal);                               // not a text type
    write(h.home / "Documents/big.txt", kLegal + std::string(3'000'000, ' '));  // over the size limit
    fs::create_symlink(h.home / "Documents/seed.txt", h.home / "Documents/link.txt");  // links are not followed
    fs::copy_file(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/rtf/libreoffice-note.rtf",
                  h.home / "Documents/libreoffice.rtf");  // written by LibreOffice
    write(h.home / "Documents/rtf.rtf",
          "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 My seed\\par " + kLegal + "\\par}");

    const auto report = h.scan();
    // Paths in path order: Desktop before Documents, and notes/backup.md among Documents' files by
    // name.
    EXPECT_EQ(secretPaths(report), (std::vector<std::string>{
                                       (h.home / "Desktop/ledger.TXT").string(),
                                       (h.home / "Documents/latin1.txt").string(),
                                       (h.home / "Documents/libreoffice.rtf").string(),
                                       (h.home / "Documents/notes/backup.md").string(),
                                       (h.home / "Documents/rtf.rtf").string(),
                                       (h.home / "Documents/seed.txt").string(),
                                   }));
    // Seven read: the six reported plus bad-checksum.txt; the hidden, .docx, oversized and linked
    // files are not counted.
    EXPECT_EQ(report.filesScanned, 7);
    for (const auto& hit : report.secrets) {
        ASSERT_EQ(hit.findings.size(), 1u) << hit.path;
        EXPECT_EQ(hit.findings[0].summary, "Recovery phrase (12 words, valid checksum)");
        EXPECT_FALSE(hit.fromImage);
    }
    EXPECT_EQ(report.imagesScanned, 0);
    EXPECT_FALSE(report.cancelled);
    // No folder failed to open, so no unreadable folder is listed.
    EXPECT_TRUE(report.unreadableFolders.empty());
}

// Clipboard managers' history stores, hand-made in each manager's own format: the phrase is found,
// reported under the manager's name, counted like a file, and none of its words reaches the report.
namespace history {

using namespace korvane::test;

// Creates the database and runs the statements; an ASSERT failing in this void helper returns from
// the helper only, so the caller's checks still run and report.
void sqlite(const fs::path& file, const std::string& sql) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace history

TEST(WalletScanner, ClipboardHistoriesInEachFormat) {
    using namespace history;
    const std::string p = kLegal;
    // Four bytes, including NUL, placed around the phrase so a store holds non-text bytes.
    const std::string binary = std::string("\x00\x01\x02\xff", 4);
    // Each case is one manager's store at the path the scan looks under, relative to the home; the
    // manager's name is expected in the reported path.
    const struct {
        std::string manager;
        std::string file;  // below the home folder
        std::string bytes;  // empty: an SQLite database made with `sql`
        std::string sql = {};
    } cases[] = {
        {"Klipper", ".local/share/klipper/history2.lst",
         be32(0x1234abcd) + qString("KDE5") + qString("string") + qString(p)},
        {"Klipper", ".local/share/klipper/history3.sqlite", "",
         "CREATE TABLE main(uuid TEXT, added_time REAL, mimetypes TEXT, text TEXT);"
         "INSERT INTO main VALUES('a1', 1.0, 'text/plain', '" + p + "');"},
        {"Klipper", ".local/share/klipper/data/a1/b2", binary + p + binary},
        {"GPaste", ".local/share/gpaste/history.xml",
         "<?xml version=\"1.0\"?><history version=\"2.0\"><item kind=\"Text\" uuid=\"u1\"><value><![CDATA[" + p +
             "]]></value></item></history>"},
        {"Clipboard Indicator", ".cache/clipboard-indicator@tudmotu.com/registry.txt",
         R"([{"contents":")" + p + R"(","favorite":false,"mimetype":"text/plain"}])"},
        {"Pano", ".local/share/pano@elhan.io/pano.db", "",
         "CREATE TABLE clipboard(id INTEGER PRIMARY KEY, itemType TEXT, content TEXT);"
         "INSERT INTO clipboard(itemType, content) VALUES('TEXT', '" + p + "');"},
        {"CopyQ", ".config/copyq/copyq_tab_JiZw.dat",
         be32(0x4c) + be32(1) + qString("text/plain") + qByteArray(p)},
        {"CopyQ", ".local/share/copyq/copyq/items/0001.dat", binary + p},
        {"Diodon", ".local/share/zeitgeist/activity.sqlite", "",
         "CREATE TABLE text(id INTEGER PRIMARY KEY, value VARCHAR UNIQUE);"
         "INSERT INTO text(value) VALUES('" + p + "');"},
        {"Parcellite", ".local/share/parcellite/history", parcelliteFile({"hello there", p})},
        {"ClipIt", ".local/share/clipit/history", le32(static_cast<std::uint32_t>(p.size())) + p + le32(0)},
        {"xfce4-clipman", ".cache/xfce4/clipman/textsrc", "[texts]\ntexts=" + withSpaces(p, "\\s") + ";hello\\;world;\n"},
        {"cliphist", ".cache/cliphist/db", binary + "\x05" + "1\t" + p + binary},
        {"clipman", ".local/share/clipman.json", R"(["hello",")" + p + R"("])"},
    };
    // A fresh Home per case (same name, removed first), so only one store exists at a time.
    for (const auto& c : cases) {
        Home h("history");
        if (c.bytes.empty()) sqlite(h.home / c.file, c.sql);
        else write(h.home / c.file, c.bytes);
        // A plain document beside each store: two files scanned but one hit, so the store is
        // counted like a file while the document holds no secret.
        write(h.home / "Documents/readme.txt", kProse);

        const auto report = h.scan();
        ASSERT_EQ(report.secrets.size(), 1u) << c.file;
        const auto& hit = report.secrets[0];
        // The hit's path is a label naming the manager, not the store's file path.
        EXPECT_EQ(hit.path, "clipboard history of " + c.manager) << c.file;
        EXPECT_TRUE(hit.fromHistory);
        ASSERT_EQ(hit.findings.size(), 1u) << c.file;
        EXPECT_EQ(hit.findings[0].kind, SecretFinding::Kind::recoveryPhrase);
        EXPECT_EQ(report.filesScanned, 2) << c.file;  // the document and the store

        const auto summary = WalletScanner::summaryFinding(report);
        ASSERT_FALSE(summary.signals.empty());
        EXPECT_EQ(summary.signals[0].title(), "1 file with a recovery phrase or key");
        // Everything a user or a log could see, the report's JSON and the summary's texts, must
        // hold none of the phrase's words.
        std::string shown = toJson(report).dump() + summary.title + summary.subtitle;
        for (const auto& s : summary.signals) shown += s.title() + s.detail();
        for (const char* word : {"legal", "winner", "thank", "sausage", "useful", "yellow"})
            EXPECT_EQ(shown.find(word), std::string::npos) << c.file << " shows " << word;
    }

    // A manager holding the phrase in several entries and files is one hit; the switch turns it off.
    Home h("history-many");
    // Two entries in one file and a second file of the same manager still give a single hit for
    // that manager.
    write(h.home / ".local/share/gpaste/history.xml",
          "<history><item><value>" + p + "</value></item><item><value>" + p + "</value></item></history>");
    write(h.home / ".local/share/gpaste/other.xml", "<history><item><value>" + p + "</value></item></history>");
    // The cache home is moved, and the third store, written below the new one, is still found
    // there.
    h.places.cacheHome = h.home / "elsewhere";
    write(h.home / "elsewhere/xfce4/clipman/textsrc", "[texts]\ntexts=" + withSpaces(p, "\\s") + "\n");
    auto report = h.scan();
    EXPECT_EQ(secretPaths(report),
              (std::vector<std::string>{"clipboard history of xfce4-clipman", "clipboard history of GPaste"}));
    // Three store files are counted like files, with no document in this home.
    EXPECT_EQ(report.filesScanned, 3);
    // With clipboardHistories off, no store is read or counted.
    h.places.clipboardHistories = false;
    report = h.scan();
    EXPECT_TRUE(report.secrets.empty());
    EXPECT_EQ(report.filesScanned, 0);
}

TEST(WalletScanner, DepthLimit) {
    Home h("depth");
    // Documents is level 1, so with d1 to d5 below it a file there sits at level 6, and one in d6
    // at level 7.
    fs::path level6 = h.home / "Documents";
    for (int i = 1; i <= 5; ++i) level6 /= "d" + std::to_string(i);
    write(level6 / "six.txt", kLegal);          // level 6: read
    write(level6 / "d6" / "seven.txt", kLegal);  // level 7: skipped
    const auto report = h.scan();
    EXPECT_EQ(secretPaths(report), (std::vector<std::string>{(level6 / "six.txt").string()}));
}

TEST(WalletScanner, ItemLimit) {
    // 40,000 items in all folders, folders included; the phrase sorts after them.
    Home h("items");
    const fs::path folder = h.home / "Documents/many";
    fs::create_directories(folder);
    // Empty files: only the number of items matters here.
    for (int i = 0; i < WalletScanner::maxItems - 2; ++i) std::ofstream(folder / ("a" + std::to_string(i)));
    write(h.home / "Documents/z.txt", kLegal);
    // "many" + its 39,998 files = 39,999 items, z.txt the 40,000th: still read.
    EXPECT_EQ(h.scan().secrets.size(), 1u);
    // One more entry in many pushes z.txt past the limit; reaching the limit is not reported as a
    // cancel.
    std::ofstream(folder / "b");  // now z.txt is the 40,001st
    const auto report = h.scan();
    EXPECT_TRUE(report.secrets.empty());
    EXPECT_FALSE(report.cancelled);
}

// A folder far larger than the item limit: only the entries the limit can reach are held while it
// is listed, still the first ones by name. The peak of the process's resident memory (reset before
// the scan) tells whether the whole listing was held.
TEST(WalletScanner, AHugeFolderIsNotHeldWholeWhileListed) {
    Home h("huge");
    const fs::path folder = h.home / "Documents/huge";
    fs::create_directories(folder);
    // Long names, as in a real Downloads folder, so each entry held costs what it does there.
    const std::string padding(80, 'p');
    // 200,000 files with long names, made with open and close.
    constexpr int kFiles = 200'000;
    for (int i = 0; i < kFiles; ++i) {
        // Numbers start at 1,000,000, so every name has seven digits and names sort in numeric
        // order.
        const std::string name = "f" + std::to_string(1'000'000 + i) + padding;
        const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The phrase sorts first, so it is within the limit however the listing is ordered.
    write(folder / "a.txt", kLegal);

    // Reads a field in kB from /proc/self/status, or -1 when the key is absent.
    const auto statusKiB = [](const std::string& key) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
        return -1L;
    };
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const long before = statusKiB("VmHWM");
    ASSERT_GT(before, 0);
    const auto report = h.scan();
    // VmHWM is the peak resident size, so its growth since the reset is what the scan added.
    const long grown = statusKiB("VmHWM") - before;
    EXPECT_EQ(secretPaths(report), std::vector<std::string>{(folder / "a.txt").string()});
    // An entry held costs about 700 bytes with its parsed path: the whole listing would be
    // about 140 MiB, the part the limit reaches about 30 MiB.
    EXPECT_LT(grown, 80 * 1024) << "peak grew by " << grown << " KiB";
    // Removed at once, so later walks of the test home do not step through 200,000 entries.
    fs::remove_all(folder);
}

TEST(WalletScanner, StopDuringTextPhase) {
    Home h("stop");
    // Files f100 to f199: three-digit numbers sort in numeric order, so f124 is the 25th.
    for (int i = 0; i < 100; ++i) write(h.home / "Documents" / ("f" + std::to_string(100 + i) + ".txt"), kLegal);
    CancelFlag cancel;
    std::mutex lock;  // progress comes from the scan's worker threads
    std::vector<std::string> texts;
    const auto report = WalletScanner::run(
        true, cancel,
        [&](const std::string& text, double) {
            std::lock_guard guard(lock);
            texts.push_back(text);
            // The first Reading message sets the cancel flag from inside the callback.
            if (text.rfind("Reading ", 0) == 0) cancel.setValue(true);
        },
        h.places);
    EXPECT_TRUE(report.cancelled);
    // The 25th file reports progress and is still read, as is a file another core had begun.
    EXPECT_GE(report.filesScanned, 25);
    EXPECT_LE(report.filesScanned, 26);
    EXPECT_EQ(report.imagesScanned, 0);
    // The three check phases report in this order before the text phase, and after the flag is set
    // no further reading message arrives.
    EXPECT_EQ(texts, (std::vector<std::string>{"Checking browser wallet extensions", "Checking desktop wallet apps",
                                                "Checking messaging apps", "Reading f124.txt"}));
}

TEST(WalletScanner, Images) {
    PictureHome h("images");
    FakeRecognition& fake = h.fake;
    // Eight list words with no valid phrase: enough to ask for the accurate pass, not enough to
    // report.
    const std::string eightWords = "abandon ability able about above absent absorb abstract";
    h.picture("old.png", std::chrono::hours(48));
    h.picture("new.jpg", std::chrono::hours(1));
    // Its fast text is empty: counted as scanned, with no hit and no accurate pass.
    h.picture("mid.heic", std::chrono::hours(24));
    h.picture("tiny.png", {}, 10'000);  // too small
    h.picture("words.png", std::chrono::hours(30));
    write(h.home / "Documents/seed.txt", kLegal);
    // new.jpg's fast text has a prefix before the phrase, and its accurate text is the bare
    // phrase; words.png gains a ninth word in the accurate pass and still has no valid phrase.
    fake.fast = {{"old.png", kLegal}, {"new.jpg", "SEED: " + kLegal}, {"words.png", eightWords}, {"mid.heic", ""}};
    fake.accurate = {{"new.jpg", kLegal}, {"words.png", eightWords + " zoo"}};

    // Off: nothing read.
    auto report = h.scan(false);
    EXPECT_EQ(report.imagesScanned, 0);
    EXPECT_EQ(fake.calls, 0);

    report = h.scan(true);
    // old, new, mid and words are read; tiny.png is below the size floor.
    EXPECT_EQ(report.imagesScanned, 4);
    EXPECT_EQ(fake.accurateCalls, 3);  // new.jpg, old.png and words.png saw 8 or more list words
    // The text file's hit comes first, then the image hits, new.jpg (one hour old) before old.png
    // (48 hours).
    EXPECT_EQ(secretPaths(report), (std::vector<std::string>{(h.home / "Documents/seed.txt").string(),
                                                             (h.home / "Pictures/new.jpg").string(),
                                                             (h.home / "Pictures/old.png").string()}));
    EXPECT_FALSE(report.secrets[0].fromImage);
    EXPECT_TRUE(report.secrets[1].fromImage);
    EXPECT_TRUE(report.secrets[2].fromImage);
}

// Recognition may give an image's text twice (line by line, then column by column after a form
// feed): each reading is searched, a secret in both is reported once, phrases first; the count
// that asks for the accurate pass reads the first reading only.
TEST(WalletScanner, ImageReadingsAreEachSearched) {
    PictureHome h("readings");
    FakeRecognition& fake = h.fake;
    h.picture("columns.png");
    h.picture("four.png", std::chrono::hours(1));
    // private key followed by 64 hex characters.
    const std::string key = "private key " + std::string(64, 'a');
    const std::string fourWords = "abandon ability able about";
    // four.png's fast text holds eight list words in all, but only the four in its first reading
    // count toward the accurate pass, so accurateCalls stays 1.
    fake.fast = {{"columns.png", kLegal}, {"four.png", fourWords + "\f" + fourWords}};
    // Before the form feed, the phrase is interrupted by sidebar items; after it, the phrase is on
    // two lines with the key again; phrase and key each appear in both readings but are reported
    // once each, phrase first.
    fake.accurate = {{"columns.png", key + " Ideas legal winner thank year wave sausage Reading list worth useful legal "
                                           "winner thank yellow\f" + key + "\nlegal winner thank year wave sausage\n"
                                           "worth useful legal winner thank yellow"}};

    const auto report = h.scan(true);
    EXPECT_EQ(fake.accurateCalls, 1);
    ASSERT_EQ(report.secrets.size(), 1u);
    std::vector<std::string> summaries;
    for (const auto& finding : report.secrets[0].findings) summaries.push_back(finding.summary);
    EXPECT_EQ(summaries, (std::vector<std::string>{"Recovery phrase (12 words, valid checksum)",
                                                   "Private key in plain text (hex)"}));
}

// A fast reading that stopped at 8 list words is never what is searched: the accurate text
// replaces it, or, when the accurate pass yields nothing, the whole fast text does.
TEST(WalletScanner, FastReadingStoppedEarlyIsReadWholeWithoutAnAccurateText) {
    PictureHome h("cut");
    FakeRecognition& fake = h.fake;
    h.picture("cut.png");
    h.picture("accurate.png", std::chrono::hours(1));
    const std::string eightWords = "legal winner thank year wave sausage worth useful";
    // Both cut readings hold eight list words, so the line-by-line reading stops on them and each
    // image goes on to the accurate pass.
    fake.cut = {{"cut.png", eightWords}, {"accurate.png", eightWords}};
    // cut.png has no accurate text, so its whole fast text, the full phrase, is what gets searched
    // and found.
    fake.fast = {{"cut.png", kLegal}, {"accurate.png", eightWords}};
    // accurate.png's accurate text holds the phrase, while its whole fast text has only eight
    // words.
    fake.accurate = {{"accurate.png", "My seed: " + kLegal}};

    const auto report = h.scan(true);
    EXPECT_EQ(report.imagesScanned, 2);
    EXPECT_EQ(fake.accurateCalls, 2);
    // cut.png (age 0) before accurate.png (one hour), though the names sort the other way: image
    // hits come newest first.
    EXPECT_EQ(secretPaths(report), (std::vector<std::string>{(h.home / "Pictures/cut.png").string(),
                                                             (h.home / "Pictures/accurate.png").string()}));
}

TEST(WalletScanner, ImagesNewestFirstAndCapped) {
    PictureHome h("image-cap");
    // 2,501 images; the oldest holds the phrase and falls outside the 2,500 newest.
    for (int i = 0; i < static_cast<int>(WalletScanner::maxImages); ++i)
        h.picture("p" + std::to_string(i) + ".png", std::chrono::minutes(i), 10'001);
    // A year old, so it sorts last and is the one left out.
    h.picture("oldest.png", std::chrono::hours(24 * 365), 10'001);
    h.fake.fast = {{"oldest.png", kLegal}};
    const auto report = h.scan(true);
    // Exactly maxImages are read, and the oldest picture's phrase is not among them.
    EXPECT_EQ(report.imagesScanned, static_cast<int>(WalletScanner::maxImages));
    EXPECT_TRUE(report.secrets.empty());
}

TEST(WalletScanner, BrowserExtensions) {
    Home h("extensions");
    const fs::path chrome = h.home / ".config/google-chrome/Default";
    const fs::path brave = h.home / ".config/BraveSoftware/Brave-Browser/Profile 1";
    // A known wallet ID whose name is a message key with no messages file; it is still reported
    // with its wallet's name and verified, so the ID alone decides.
    chromeExtension(chrome, "nkbihfbeogaeaoehlefnkodbefgpgknn", R"({"name":"__MSG_appName__"})");
    chromeExtension(brave, "bfnaelmomeimhlpmgjnjophhpkkoljpa", R"({"name":"Phantom"})");
    // Claims no wallet name, so it is not reported, though the seen file still records it.
    chromeExtension(chrome, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", R"({"name":"Some Reader"})");
    // An impostor: a wallet's name under an unknown ID, its name behind a message key, and an
    // older version folder that must not be the one read.
    const std::string impostor = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    chromeExtension(chrome, impostor, R"({"name":"Old Reader"})", "1.0.0_0");
    // Only an en messages file exists, though default_locale names de; the expected claimed name
    // comes from that en text.
    chromeExtension(chrome, impostor, R"({"name":"__MSG_extName__","default_locale":"de"})", "2.1.0_0");
    write(chrome / "Extensions" / impostor / "2.1.0_0/_locales/en/messages.json",
          R"({"extName":{"message":"MetaMask Pro"}})");
    // Not a profile folder: ignored.
    chromeExtension(h.home / ".config/google-chrome/System Profile", "nkbihfbeogaeaoehlefnkodbefgpgknn", "{}");

    auto report = h.scan();
    // Three hits: two known wallet IDs and the impostor; the reader that claims no wallet is left
    // out.
    ASSERT_EQ(report.extensions.size(), 3u);
    // Extensions of a profile in name order: the impostor's ID sorts first.
    const auto& official = report.extensions[1];
    EXPECT_EQ(official.wallet, "MetaMask");
    EXPECT_EQ(official.verified, true);
    const auto& fake = report.extensions[0];
    // The claimed name is the wallet table's spelling, as ClaimedWalletNames checks, not the
    // extension's own.
    EXPECT_EQ(fake.wallet, "Metamask");
    EXPECT_EQ(fake.verified, false);
    EXPECT_EQ(fake.extensionID, impostor);
    EXPECT_EQ(fake.browser, "Chrome");
    EXPECT_EQ(fake.profile, "Default");
    EXPECT_EQ(report.extensions[2].browser, "Brave");
    EXPECT_EQ(report.extensions[2].profile, "Profile 1");
    for (const auto& hit : report.extensions) EXPECT_FALSE(hit.isNew) << "no previous seen set";
    // An unverified hit makes the summary danger.
    EXPECT_EQ(WalletScanner::summaryFinding(report).severity, Severity::danger);

    std::ifstream seenFile(h.places.seenFile);
    const auto seen = nlohmann::json::parse(seenFile);
    // Every extension found is recorded, wallet or not, as browser/profile/id in sorted order; the
    // folder that is not a profile is absent.
    EXPECT_EQ(seen, nlohmann::json({"Brave/Profile 1/bfnaelmomeimhlpmgjnjophhpkkoljpa",
                                    "Chrome/Default/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                    "Chrome/Default/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                                    "Chrome/Default/nkbihfbeogaeaoehlefnkodbefgpgknn"}));

    // The next scan marks only what was added since.
    chromeExtension(h.home / ".config/chromium/Default", "acmacodkjbdgmoleebolmdjonilkdbch", "{}");
    // A second browser's profile lists add-ons in one JSON file, each with an id and a
    // default-locale name.
    write(h.home / ".mozilla/firefox/abcd.default-release/extensions.json",
          R"({"addons":[{"id":"webextension@metamask.io","defaultLocale":{"name":"MetaMask"}},
                        {"id":"evil@example.com","defaultLocale":{"name":"MetaMask Wallet"}},
                        {"id":"phantom@x","defaultLocale":{"name":"Phantom"}},
                        {"id":"reader@x","defaultLocale":{"name":"Reader"}}]})");
    report = h.scan();
    std::vector<std::tuple<std::string, std::string, std::optional<bool>, bool>> got;
    for (const auto& hit : report.extensions) got.emplace_back(hit.browser, hit.wallet, hit.verified, hit.isNew);
    // A known ID with an empty manifest still gets its wallet name; of the add-ons, one verifies,
    // one claiming a wallet name is false, one is nullopt, and the one with no wallet name is left
    // out; only entries absent from the seen file are new.
    EXPECT_EQ(got, (decltype(got){{"Chrome", "Metamask", false, false},
                                  {"Chrome", "MetaMask", true, false},
                                  {"Brave", "Phantom", true, false},
                                  {"Chromium", "Rabby", true, true},
                                  {"Firefox", "Metamask", true, true},
                                  {"Firefox", "Metamask", false, true},
                                  {"Firefox", "Phantom", std::nullopt, true}}));

    // An unreadable seen file counts as empty: nothing is new.
    write(h.places.seenFile, "not json");
    for (const auto& hit : h.scan().extensions) EXPECT_FALSE(hit.isNew);
}

TEST(WalletScanner, ClaimedWalletNames) {
    // Matching ignores case and finds the name inside a longer text, returning the table's
    // spelling; an empty name claims nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"MetaMask Pro", "Metamask"},
        {"Official COINBASE WALLET extension", "Coinbase Wallet"},
        {"Phantom Ledger bridge", "Phantom"},  // the table's order decides
        {"Uniswap Wallet", "Uniswap Wallet"},
        {"Reader", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, claim] : cases) EXPECT_EQ(WalletData::walletNameClaimed(name), claim) << name;
}

TEST(WalletScanner, CompareVersions) {
    // compareVersions returns -1, 0 or 1; missing, empty and non-numeric parts count as zero (7..3
    // equals 7.3), parts compare as numbers (7.10 after 7.2.9), and a twenty-digit part still
    // compares greater than 1.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"7.2.8", "7.2.9", -1}, {"7.2.9", "7.2.9", 0}, {"7.10", "7.2.9", 1}, {"7.2.9.0", "7.2.9", 0},
        {"?", "7.2.9", -1},     {"", "0", 0},          {"7..3", "7.3", 0},   {"7.x.9", "7.0.9", 0},
        {"8", "7.99.99", 1},    {"99999999999999999999", "1", 1},
    };
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(WalletScanner::compareVersions(a, b), expected) << a << " " << b;
}

TEST(WalletScanner, Messengers) {
    Home h("messengers");
    // A minimal Info.plist with the bundle identifier and, when given, the short version string.
    auto bundle = [&](const fs::path& app, const std::string& identifier, const std::string& version) {
        std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
        plist += "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
        if (!version.empty()) plist += "<key>CFBundleShortVersionString</key><string>" + version + "</string>";
        plist += "</dict></plist>";
        write(app / "Contents/Info.plist", plist);
    };
    const fs::path system = h.places.applicationFolders[0], user = h.places.applicationFolders[1];
    struct Case {
        std::string version;
        std::string shown;
        Severity severity;
        std::string title;
    };
    // Versions below 7.2.9 are danger and the rest info; a missing version is shown as ? and
    // graded like an unpatched one.
    const std::vector<Case> cases = {
        {"7.2.8", "7.2.8", Severity::danger, "Telegram Desktop 7.2.8 has a one-click account takeover bug"},
        {"7.2.9", "7.2.9", Severity::info, "Telegram Desktop 7.2.9 is patched"},
        {"7.10", "7.10", Severity::info, "Telegram Desktop 7.10 is patched"},
        {"", "?", Severity::danger, "Telegram Desktop ? has a one-click account takeover bug"},
    };
    for (const Case& c : cases) {
        // The system folder is cleared per case, so exactly one bundle is found.
        fs::remove_all(system);
        bundle(system / "Telegram Desktop.app", "org.telegram.desktop", c.version);
        const auto checks = WalletScanner::messengerChecks(h.home, h.places.applicationFolders);
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].app, "Telegram Desktop");
        EXPECT_EQ(checks[0].version, c.shown);
        ASSERT_EQ(checks[0].assessment.signals().size(), 1u);
        EXPECT_EQ(checks[0].assessment.signals()[0].title(), c.title);
        EXPECT_EQ(checks[0].assessment.severity(), c.severity);
    }
    EXPECT_EQ(WalletScanner::messengerChecks(h.home, h.places.applicationFolders)[0].assessment.signals()[0].detail(),
              "Versions before 7.2.9 (CVE-2026-107181) let a single link upload your session files to an attacker. "
              "Update now from https://desktop.telegram.org.");

    // Session files present; Telegram for macOS only under its own identifier; both folders checked.
    fs::create_directories(h.home / "Library/Application Support/Telegram Desktop/tdata");
    bundle(user / "Telegram.app", "ru.keepcoder.Telegram", "11.0");
    // Named like the app but with another identifier, this bundle is not counted: apps are
    // recognised by identifier, not by folder name.
    bundle(system / "Telegram.app", "org.example.other", "1.0");
    const auto checks = WalletScanner::messengerChecks(h.home, h.places.applicationFolders);
    ASSERT_EQ(checks.size(), 2u);
    // The session folder adds a passcode signal as the last one.
    EXPECT_EQ(checks[0].assessment.signals().back().title(), "Set a local passcode in Telegram Desktop");
    EXPECT_EQ(checks[0].assessment.severity(), Severity::danger);
    EXPECT_EQ(checks[1].app, "Telegram for macOS");
    EXPECT_EQ(checks[1].version, "11.0");
    EXPECT_EQ(checks[1].assessment.severity(), Severity::caution);
}

TEST(WalletScanner, WalletApps) {
    Home h("apps");
    // Present in both folders: two results. Without codesign the signature counts as missing.
    for (const fs::path& folder : h.places.applicationFolders) fs::create_directories(folder / "Exodus.app");
    fs::create_directories(h.places.applicationFolders[1] / "Sparrow.app");
    // A bundle not in the wallet list is ignored.
    fs::create_directories(h.places.applicationFolders[1] / "NotAWallet.app");
    const auto apps = WalletScanner::walletApps(h.places.applicationFolders, h.places.tools);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].name, "Exodus");
    EXPECT_EQ(apps[0].path, (h.places.applicationFolders[0] / "Exodus.app").string());
    EXPECT_EQ(apps[1].name, "Exodus");
    EXPECT_EQ(apps[2].name, "Sparrow");
    // Even without the signature tool, the assessment is not empty.
    EXPECT_FALSE(apps[0].assessment.isEmpty());
}

// Installs that are not bundles, graded by the package manager's record: dpkg's list and MD5 sums
// written as dpkg writes them, below a root of the test's own.
TEST(WalletScanner, InstalledWalletAppsAreGradedByTheirPackageRecord) {
    Home h("linux-apps");
    const fs::path root = h.home / "root";
    // Real program bytes from /bin/true; the md5sums line written below records their hash.
    std::ifstream in("/bin/true", std::ios::binary);
    const std::string program(std::istreambuf_iterator<char>(in), {});
    write(root / "opt/Exodus/exodus", program);
    write(root / "usr/share/applications/exodus.desktop", "[Desktop Entry]\nName=Exodus\nExec=/opt/Exodus/exodus %U\n");
    // The package's file list names the executable, tying it to the package.
    write(root / "var/lib/dpkg/info/exodus.list", "/opt\n/opt/Exodus\n/opt/Exodus/exodus\n");
    Crypto::Md5 md5;
    md5.update(program.data(), program.size());
    // An md5sums line is the hash, two spaces, then the path without its leading slash.
    write(root / "var/lib/dpkg/info/exodus.md5sums", md5.finalHex() + "  opt/Exodus/exodus\n");
    write(root / "var/lib/dpkg/status", "Package: exodus\nStatus: install ok installed\nMaintainer: Exodus Movement\n"
                                        "Version: 24.1\n\n");
    // A portable app file in the user's Applications folder has no package record and is graded
    // caution.
    write(h.home / "Applications/Sparrow-1.8.AppImage", program);

    // The roots searched: the test's system root, then the home.
    auto apps = WalletScanner::installedWalletApps({root, h.home});
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].name, "Exodus");
    EXPECT_EQ(apps[0].path, (root / "opt/Exodus/exodus").string());
    EXPECT_EQ(apps[0].assessment.severity(), Severity::info);
    EXPECT_EQ(apps[1].name, "Sparrow");
    EXPECT_EQ(apps[1].assessment.severity(), Severity::caution);

    // Appending bytes changes the hash: the same install is now danger, with the mismatch signal
    // first.
    write(root / "opt/Exodus/exodus", program + "patched");
    apps = WalletScanner::installedWalletApps({root, h.home});
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].assessment.severity(), Severity::danger);
    EXPECT_EQ(apps[0].assessment.signals().front().title(), "Files differ from what package exodus installed");
}

TEST(WalletScanner, WindowObjectRunsScanAndLogsSummary) {
    Home h("object");
    write(h.home / "Documents/seed.txt", kLegal);
    std::vector<std::pair<Finding, Presentation>> logged;
    // Logs through the callback and scans the test's places in the background.
    WalletScanner scanner([&](const Finding& f, Presentation p) { logged.emplace_back(f, p); }, h.places);
    EXPECT_FALSE(scanner.isScanning());
    scanner.stop();  // no effect while idle: start clears it
    scanner.start(false);
    EXPECT_TRUE(scanner.isScanning());
    // Just after start, the text is Preparing and no report exists yet.
    EXPECT_EQ(scanner.progressText(), "Preparing");
    EXPECT_FALSE(scanner.report());
    scanner.start(false);  // refused while running
    ASSERT_TRUE(waitFor([&] { return !scanner.isScanning(); }, 20000));
    EXPECT_EQ(scanner.progressText(), "Scan complete");
    // Progress ends at 1.0.
    EXPECT_EQ(scanner.progress(), 1.0);
    ASSERT_TRUE(scanner.report());
    EXPECT_EQ(scanner.report()->secrets.size(), 1u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first.title, "Exposure scan found secrets in plain sight");
    // The summary is logged once, with silent presentation.
    EXPECT_EQ(logged[0].second, Presentation::silent);
}

TEST(WalletScanner, WindowObjectStop) {
    PictureHome h("object-stop");
    FakeRecognition& fake = h.fake;
    for (int i = 0; i < 5; ++i) h.picture("p" + std::to_string(i) + ".png");
    // Recognition waits until the stop request is seen.
    std::shared_ptr<CancelFlag> released = std::make_shared<CancelFlag>();
    // Spins until released; the flag is held by shared_ptr, so the lambda's copy stays valid
    // whichever side finishes last.
    fake.onCall = [released] {
        while (!released->value()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::vector<Finding> logged;
    WalletScanner scanner([&](const Finding& f, Presentation) { logged.push_back(f); }, h.places);
    scanner.start(true);
    // Stop is sent only once recognition has begun, so it lands in the image phase.
    ASSERT_TRUE(waitFor([&] { return fake.calls > 0; }, 20000));
    scanner.stop();
    // Releasing the blocked call lets the scan see the stop and finish.
    released->setValue(true);
    ASSERT_TRUE(waitFor([&] { return !scanner.isScanning(); }, 20000));
    EXPECT_EQ(scanner.progressText(), "Scan stopped");
    ASSERT_TRUE(scanner.report());
    EXPECT_TRUE(scanner.report()->cancelled);
    // Fewer than all five images are read, and the stopped scan still logs its summary once.
    EXPECT_LT(scanner.report()->imagesScanned, 5);
    EXPECT_EQ(logged.size(), 1u);
}

TEST(WalletScanner, DefaultPlacesAreTheUserFolders) {
    const auto places = WalletScanner::defaultPlaces();
    const fs::path home = testHome();
    EXPECT_EQ(places.home, home);
    // Five document folders in this order, then two application folders, all from the test home.
    EXPECT_EQ(places.documentFolders,
              (std::vector<fs::path>{home / "Desktop", home / "Documents", home / "Downloads", home / "Pictures",
                                     home / "Library/Mobile Documents/com~apple~CloudDocs"}));
    EXPECT_EQ(places.applicationFolders, (std::vector<fs::path>{"/Applications", home / "Applications"}));
    EXPECT_EQ(places.seenFile, home / ".local/share/Korvane/extensions-seen.json");
}

TEST(WalletScanner, CommandLineGivesTheWindowsReportAndNothingSecretPersists) {
    // This user's real folders (the test's temporary HOME): a phrase in a document, an official
    // extension, a Telegram session folder.
    const fs::path home = testHome();
    const fs::path userFile = home / "Documents/wallet.txt";
    write(userFile, kProse + "My Ledger wallet seed\n" + kLegal + "\n" + kProse);
    // An extension with a known wallet ID, so both reports hold an extension hit.
    chromeExtension(home / ".config/google-chrome/Default", "nkbihfbeogaeaoehlefnkodbefgpgknn", R"({"name":"x"})");

    std::vector<Finding> logged;
    // No places given: the scanner uses the defaults, which DefaultPlacesAreTheUserFolders shows
    // are this test's home.
    WalletScanner scanner([&](const Finding& f, Presentation) { logged.push_back(f); });
    scanner.start(true);
    ASSERT_TRUE(waitFor([&] { return !scanner.isScanning(); }, 60000));
    ASSERT_TRUE(scanner.report());
    nlohmann::json window = toJson(*scanner.report());
    ASSERT_EQ(scanner.report()->secrets.size(), 1u);

    QProcess check;
    // The child inherits this process's environment, so the tool scans the same home.
    check.start(QString(KORVANE_BINARY_DIR) + "/tools/korvane-check", {"scan"});
    ASSERT_TRUE(check.waitForFinished(60000));
    ASSERT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    nlohmann::json tool = nlohmann::json::parse(check.readAllStandardOutput().toStdString());
    // Progress goes to standard error and the report to standard output.
    const std::string progress = check.readAllStandardError().toStdString();
    EXPECT_NE(progress.find("Checking browser wallet extensions"), std::string::npos) << progress;

    const Finding summary = WalletScanner::summaryFinding(*scanner.report());
    EXPECT_EQ(tool["summary"]["title"], summary.title);
    EXPECT_EQ(tool["summary"]["severity"], 2);
    EXPECT_EQ(tool["summary"]["signals"].size(), summary.signals.size());
    // duration differs between runs and the summary is compared above, so both are removed before
    // comparing the rest.
    for (auto* j : {&window, &tool}) {
        j->erase("duration");
        j->erase("summary");
    }
    EXPECT_EQ(tool, window);

    // No file under the home folder other than the user's own holds a word of the phrase that is
    // not in the test's prose ("sausage", "yellow", "winner").
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file() || entry.path() == userFile) continue;
        if (entry.path().string().rfind((home / "homes").string(), 0) == 0) continue;  // other tests' users
        // The recognition tests' folders are skipped too.
        if (entry.path().string().rfind((home / "recognition").string(), 0) == 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* word : {"sausage", "yellow", "winner"})
            EXPECT_EQ(bytes.find(word), std::string::npos) << entry.path() << " holds " << word;
    }
}

TEST(WalletScanner, UnreadableFoldersAreListedAndTheWalkGoesOn) {
    // Permission bits do not stop root, so when the tests run as root the scan runs as "nobody"
    // (uid 65534) in a home folder it owns, the way a user meets folders it may not open.
    constexpr uid_t kNobody = 65534;
    // mkdtemp replaces the Xs with a unique name and creates the folder.
    std::string pattern = (fs::temp_directory_path() / "korvane-unreadable-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path base = pattern;
    // Gives the owner full access to everything before removing it, since closed folders could not
    // otherwise be walked or emptied; errors are ignored.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
                 it.increment(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, ignored);
            fs::remove_all(path, ignored);
        }
    } cleanup{base};
    // Open to group and others, so user 65534 can reach the home inside it.
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path home = base / "home";
    write(home / "Desktop/seed.txt", kLegal);                     // the scanned folder itself is closed
    write(home / "Documents/locked/seed.txt", kLegal);            // a folder inside it is closed
    write(home / "Documents/readable/closed.txt", kLegal);        // a closed file: passed over
    write(home / "Documents/readable/seed.txt", kLegal);          // after the closed folder: still read
    write(home / "Downloads/seed.txt", kLegal);                   // the next scanned folder: still read
    // The XDG folders the tool is pointed at below; runtime is then made owner-only.
    for (const char* folder : {".local/share", ".config", ".cache", "runtime"}) fs::create_directories(home / folder);
    const bool root = geteuid() == 0;
    if (root) {
        // lchown also changes links themselves; everything below the home becomes 65534's.
        ASSERT_EQ(lchown(home.c_str(), kNobody, kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(home))
            ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    fs::permissions(home / "runtime", fs::perms::owner_all);
    // Permissions are taken away only after the ownership change, which has to walk into these
    // folders.
    for (const char* closed : {"Desktop", "Documents/locked", "Documents/readable/closed.txt"})
        fs::permissions(home / closed, fs::perms::none);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / ".cache").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string()));
    // Offscreen Qt platform, so the tool needs no display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess check;
    check.setProcessEnvironment(environment);
    const QString tool = QString(KORVANE_BINARY_DIR) + "/tools/korvane-check";
    if (root) {
        // setpriv switches to uid and gid 65534 with no extra groups before running the tool.
        check.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", tool, "scan", "--no-images"});
    } else {
        check.start(tool, {"scan", "--no-images"});
    }
    ASSERT_TRUE(check.waitForFinished(60000));
    ASSERT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    const nlohmann::json report = nlohmann::json::parse(check.readAllStandardOutput().toStdString());

    // Folders are named relative to the home: Desktop itself, and Documents for its closed
    // subfolder.
    EXPECT_EQ(report["unreadableFolders"], (nlohmann::json{"Desktop", "Documents"}));
    std::vector<std::string> found;
    for (const auto& hit : report["secrets"]) found.push_back(hit["path"].get<std::string>());
    EXPECT_EQ(found, (std::vector<std::string>{(home / "Documents/readable/seed.txt").string(),
                                               (home / "Downloads/seed.txt").string()}));
    // Two files read: the closed file is not counted.
    EXPECT_EQ(report["filesScanned"], 2);
    EXPECT_EQ(report["cancelled"], false);
}
