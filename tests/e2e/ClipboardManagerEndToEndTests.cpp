// The clipboard guard against the real clipboard managers of the distribution, one manager per
// test: each test runs in its own process with its own X server, session bus and HOME (see
// CMakeLists.txt). A phrase copied with xclip is reported with the manager named, the manager's
// history file is found by the exposure scan, the auto-clear forgets and empties, the clipboard
// stays empty, and what the manager keeps on disk afterwards is checked word by word.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

#include "EndToEnd.hpp"
#include "app/Guards/ClipboardGuard.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "app/System/HistoryStore.hpp"
#include "core/Crypto.hpp"
#include "core/SecretDetector.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

const std::string kPhrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
// The phrase's words long enough not to turn up by chance in a binary file.
const char* const kWords[] = {"legal", "winner", "thank", "sausage", "worth", "useful", "yellow"};

// A fresh 12-word phrase with a valid checksum: 128 random bits, then the first 4 bits of their
// SHA-256, in groups of 11 bits.
std::string randomPhrase(std::mt19937_64& random) {
    std::string entropy(16, '\0');
    for (auto& byte : entropy) byte = static_cast<char>(random() & 0xFF);
    const auto digest = Crypto::sha256Hex(entropy);
    std::vector<bool> bits;
    for (unsigned char byte : entropy)
        for (int b = 7; b >= 0; --b) bits.push_back((byte >> b) & 1);
    const int checksum = std::stoi(digest.substr(0, 1), nullptr, 16);
    for (int b = 3; b >= 0; --b) bits.push_back((checksum >> b) & 1);
    std::string phrase;
    for (std::size_t at = 0; at < bits.size(); at += 11) {
        std::size_t index = 0;
        for (std::size_t b = 0; b < 11; ++b) index = (index << 1) | bits[at + b];
        if (!phrase.empty()) phrase += ' ';
        phrase += SecretDetector::words()[index];
    }
    return phrase;
}

struct Manager {
    std::string name;     // as the guard names it
    QStringList command;  // how the desktop starts it
    bool forgets;         // Korvane removes its copy by itself
};

// The files below the home folder holding a word of the phrase, and the word.
std::vector<std::string> filesWithWords(const fs::path& home) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().string().find("/runtime/") != std::string::npos) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* word : kWords)
            if (bytes.find(word) != std::string::npos) {
                out.push_back(fs::relative(it->path(), home).string() + " (" + word + ")");
                break;
            }
    }
    return out;
}

bool anyFileHolds(const fs::path& home, const std::string& text) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

bool present(const std::string& name) {
    const auto managers = Platform::clipboardHistory().running();
    return std::any_of(managers.begin(), managers.end(), [&](const auto& m) { return m.name == name; });
}

class ManagerEndToEnd : public ::testing::Test {
protected:
    ~ManagerEndToEnd() override {
        guard.stop();
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    void start(const Manager& manager) {
        // Only on the bus this test started for itself; the services it starts on demand
        // (Zeitgeist, dconf) get the test's HOME and display, never the user's.
        if (!qEnvironmentVariableIsSet("KORVANE_PRIVATE_BUS")) GTEST_SKIP() << "needs a private session bus";
        ASSERT_EQ(runProgram(QStringLiteral("dbus-update-activation-environment"),
                             {QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                              QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_STATE_HOME"),
                              QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("DISPLAY")})
                      .exitCode,
                  0);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(manager.command.first(), manager.command.mid(1));
        ASSERT_TRUE(process.waitForStarted(10'000)) << manager.name;
        ASSERT_TRUE(waitFor([&] { return present(manager.name); }, 30'000)) << manager.name << " not seen";
    }

    // Copies the phrase, waits for the finding, the history file and the auto-clear's outcome.
    void copyAndClear(const Manager& manager) {
        guard.setClipboardHistory(&Platform::clipboardHistory());
        guard.setAutoClearDelay(std::chrono::seconds(8));
        QObject::connect(&guard, &ClipboardGuard::finding, [this](const Finding& f, Presentation) { findings.push_back(f); });
        // A manager is on the bus or in the process list a moment before it watches the clipboard,
        // and a copy made then is lost for good: harmless texts are copied until one is on disk.
        bool watching = false;
        for (int i = 0; i < 20 && !watching; ++i) {
            const auto marker = "warming up " + std::to_string(i);
            xclipWrite("clipboard", marker);
            watching = waitFor([&] { return anyFileHolds(testHome(), marker); }, 3'000);
        }
        ASSERT_TRUE(watching) << manager.name << " keeps no copy on disk";
        guard.start();
        xclipWrite("clipboard", kPhrase);
        ASSERT_TRUE(waitFor([&] { return !findings.empty(); }, 10'000));
        const auto& finding = findings.front();
        EXPECT_EQ(finding.title, "Recovery phrase on your clipboard");
        const auto named = std::find_if(finding.signals.begin(), finding.signals.end(), [&](const Signal& s) {
            return s.title() == manager.name + " keeps a copy in its history";
        });
        ASSERT_NE(named, finding.signals.end()) << manager.name;
        EXPECT_EQ(named->detail().find("Korvane cannot remove it") == std::string::npos, manager.forgets) << named->detail();

        // The exposure scan finds the phrase in the history the manager wrote, before the clear.
        WalletScanner::Places places;
        places.home = testHome();
        places.cacheHome = testHome() / ".cache";
        CancelFlag cancel;
        std::vector<WalletScanner::SecretHit> hits;
        const auto scanned = [&] {
            int read = 0;
            hits = WalletScanner::historySecrets(places, cancel, read);
            return std::any_of(hits.begin(), hits.end(), [&](const auto& h) {
                return h.path == "clipboard history of " + manager.name;
            });
        };
        // A manager seen on the bus or in the process list may not watch the clipboard yet: the
        // copy is made again (which also starts the auto-clear's delay again) until it keeps one.
        bool found = waitFor(scanned, 4'000);
        for (int again = 0; !found && again < 2; ++again) {
            xclipWrite("clipboard", kPhrase);
            found = waitFor(scanned, 4'000);
        }
        ASSERT_TRUE(found) << manager.name << "'s history file: " << ::testing::PrintToString(filesWithWords(testHome()));
        for (const auto& hit : hits)
            for (const auto& f : hit.findings)
                for (const char* word : kWords) EXPECT_EQ(f.summary.find(word), std::string::npos);

        ASSERT_TRUE(waitFor([&] { return !notices.empty(); }, 30'000)) << "no outcome of the auto-clear";
        // Five seconds on, the clipboard holds what the notice said: not the phrase. A manager
        // that forgets its current entry may put its previous one on the clipboard (GPaste does);
        // that text is not the secret, so the guard leaves it, as it leaves anything but the
        // secret.
        spin(5000);
        const auto now = xclipRead("clipboard").value_or("");
        if (notices.front() == "Clipboard cleared") EXPECT_NE(now, kPhrase) << manager.name << " put it back";
        else EXPECT_EQ(notices.front(), "Clipboard not cleared");
        clipboardAfter = now;
    }

    QProcess process;
    ClipboardGuard guard{Platform::pasteboard(), currentDate,
                         [this](const std::string& title, const std::string&) { notices.push_back(title); }};
    std::vector<Finding> findings;
    std::vector<std::string> notices;
    std::string clipboardAfter;
};

TEST_F(ManagerEndToEnd, GPaste) {
    const Manager gpaste{"GPaste", {"/usr/libexec/gpaste/gpaste-daemon"}, true};
    ASSERT_NO_FATAL_FAILURE(start(gpaste));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(copyAndClear(gpaste));
    EXPECT_EQ(notices.front(), "Clipboard cleared");
    // Its history file is rewritten without the entry.
    EXPECT_TRUE(waitFor([] { return filesWithWords(testHome()).empty(); }, 10'000))
        << ::testing::PrintToString(filesWithWords(testHome()));
}

TEST_F(ManagerEndToEnd, CopyQ) {
    const Manager copyq{"CopyQ", {"copyq"}, true};
    ASSERT_NO_FATAL_FAILURE(start(copyq));
    if (IsSkipped()) return;
    // Saved at once after a copy, so that its tab file holds the phrase for the scan.
    // Its client waits for the server to listen, which may take a while after the start.
    ASSERT_TRUE(waitFor([] {
        return runProgram(QStringLiteral("copyq"),
                          {QStringLiteral("config"), QStringLiteral("save_delay_ms_on_item_added"), QStringLiteral("0")})
                   .exitCode == 0;
    }, 60'000));
    ASSERT_NO_FATAL_FAILURE(copyAndClear(copyq));
    EXPECT_EQ(notices.front(), "Clipboard cleared");
    EXPECT_TRUE(waitFor([] { return filesWithWords(testHome()).empty(); }, 10'000))
        << ::testing::PrintToString(filesWithWords(testHome()));
    // The user's own save delay is back.
    EXPECT_EQ(runProgram(QStringLiteral("copyq"), {QStringLiteral("config"), QStringLiteral("save_delay_ms_on_item_removed")}).output, "600000\n");
}

// CopyQ's saved tab holds each copy as UTF-8 bytes behind a 32-bit length: read back after CopyQ
// saves on exit, every one of many random phrases (of either length parity) is found.
TEST_F(ManagerEndToEnd, CopyQHistoryGivesBackEveryPhrase) {
    const Manager copyq{"CopyQ", {"copyq"}, true};
    ASSERT_NO_FATAL_FAILURE(start(copyq));
    if (IsSkipped()) return;
    const auto copyqSays = [](const QStringList& arguments) { return runProgram(QStringLiteral("copyq"), arguments); };
    ASSERT_TRUE(waitFor([&] { return copyqSays({QStringLiteral("monitoring")}).output == "true\n"; }, 60'000));
    // Copies made just as it starts watching can be lost: warm up until one is kept.
    bool kept = false;
    for (int i = 0; i < 20 && !kept; ++i) {
        const auto marker = "warming up " + std::to_string(i);
        xclipWrite("clipboard", marker);
        kept = waitFor([&] { return copyqSays({QStringLiteral("read"), QStringLiteral("0")}).output == marker; }, 3'000);
    }
    ASSERT_TRUE(kept) << "CopyQ keeps no copy";
    std::mt19937_64 random(std::random_device{}());
    std::vector<std::string> phrases;
    for (int i = 0; i < 12; ++i) {
        phrases.push_back(randomPhrase(random));
        // CopyQ under load now and then misses a copy: the same copy again until it keeps it.
        bool seen = false;
        for (int attempt = 0; attempt < 4 && !seen; ++attempt) {
            xclipWrite("clipboard", phrases.back());
            seen = waitFor([&] { return copyqSays({QStringLiteral("read"), QStringLiteral("0")}).output == phrases.back(); },
                           5'000);
        }
        ASSERT_TRUE(seen) << phrases.back();
    }
    copyqSays({QStringLiteral("exit")});
    ASSERT_TRUE(process.waitForFinished(30'000));

    std::vector<std::string> texts;
    for (const auto& location : HistoryStore::locations(testHome(), testHome() / ".cache"))
        if (location.manager == "CopyQ")
            for (auto& text : HistoryStore::read(location)) texts.push_back(std::move(text));
    for (const auto& phrase : phrases) {
        SCOPED_TRACE(phrase + " (" + std::to_string(phrase.size()) + " bytes)");
        EXPECT_NE(std::find(texts.begin(), texts.end(), phrase), texts.end());
        const auto found = SecretDetector::scan(phrase);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const SecretFinding& f) {
            return f.kind == SecretFinding::Kind::recoveryPhrase && f.summary.find("valid checksum") != std::string::npos;
        }));
    }
}

TEST_F(ManagerEndToEnd, Diodon) {
    const Manager diodon{"Diodon", {"diodon"}, true};
    ASSERT_NO_FATAL_FAILURE(start(diodon));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(copyAndClear(diodon));
    EXPECT_EQ(notices.front(), "Clipboard cleared");
    // The event database forgets the events; Zeitgeist's full-text index is reported, not required.
    std::vector<std::string> left;
    const bool clean = waitFor([&] {
        left.clear();
        for (auto& file : filesWithWords(testHome()))
            if (file.find("fts.index") == std::string::npos) left.push_back(std::move(file));
        return left.empty();
    }, 10'000);
    EXPECT_TRUE(clean) << ::testing::PrintToString(left);
    std::cout << "Zeitgeist's files holding a word after the events were deleted: "
              << ::testing::PrintToString(filesWithWords(testHome())) << std::endl;
}

// Managers with no way to remove one entry: the finding carries the steps, and the notice never
// says "Clipboard cleared" while the phrase is back.
TEST_F(ManagerEndToEnd, Parcellite) {
    const Manager parcellite{"Parcellite", {"parcellite"}, false};
    ASSERT_NO_FATAL_FAILURE(start(parcellite));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(copyAndClear(parcellite));
}

TEST_F(ManagerEndToEnd, Xfce4Clipman) {
    const Manager clipman{"xfce4-clipman", {"xfce4-clipman"}, false};
    ASSERT_NO_FATAL_FAILURE(start(clipman));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(copyAndClear(clipman));
}

}  // namespace
