#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/System/HistoryStore.hpp"
#include "core/SecretDetector.hpp"
#include "tests/system/HistoryStoreFormats.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

using namespace korvane::test;

const std::string kPhrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";

bool anyPhrase(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        const auto found = SecretDetector::scan(t);
        return std::any_of(found.begin(), found.end(),
                           [](const SecretFinding& f) { return f.kind == SecretFinding::Kind::recoveryPhrase; });
    });
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "history-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void exec(sqlite3* db, const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

}  // namespace

// Each reader on a store of its format as the managers write it: the phrase comes out whole, with
// the format's escapes undone, from between the records around it.
TEST(HistoryStore, ReadersTakeThePhraseOutOfEachFormat) {
    using Reader = std::function<std::vector<std::string>(std::string_view)>;
    const std::string binaryNoise("\x00\x01\xff\xfe\x80", 5);
    const struct {
        const char* name;
        Reader reader;
        std::string bytes;
    } cases[] = {
        {"Qt stream, UTF-16BE strings", HistoryStore::qtStreamTexts,
         qString("KDE 5.x") + qString("string") + qString(kPhrase) + qString("string") + qString("next item")},
        {"Qt stream, UTF-8 byte arrays behind a header", HistoryStore::qtStreamTexts,
         std::string("\x00\x00\x00\x02\x00\x00", 6) + qString("text/plain") + qByteArray(kPhrase) + be32(0xFFFFFFFF)},
        {"XML with entities and a CDATA split around ]]>", HistoryStore::xmlTexts,
         "<?xml version='1.0'?><history><item kind='Text'><value><![CDATA[" + kPhrase.substr(0, 20) +
             "]]]]><![CDATA[>]]></value></item><item><value>" + withSpaces(kPhrase, "&#32;") +
             "</value></item></history>"},
        {"key file list with escaped blanks", HistoryStore::keyFileTexts,
         "[texts]\ntexts=first\\;item;" + withSpaces(kPhrase, "\\s") + ";last\n"},
        {"JSON nested objects", HistoryStore::jsonTexts,
         "[{\"contents\":\"" + withSpaces(kPhrase, "\\u0020") + "\",\"favorite\":false},\"x\"]"},
        {"length-prefixed records", HistoryStore::lengthPrefixedTexts,
         "1.0" + le32(5) + "hello" + le32(static_cast<std::uint32_t>(kPhrase.size())) + kPhrase + le32(0)},
        {"Parcellite's records", HistoryStore::lengthPrefixedTexts, parcelliteFile({"second thing here", kPhrase})},
        {"binary with text runs", HistoryStore::plainRuns, binaryNoise + kPhrase + binaryNoise + "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = c.reader(c.bytes);
        EXPECT_TRUE(anyPhrase(texts));
        // Cut short anywhere, or flipped, the readers never fail and never read past the end.
        for (std::size_t cut = 0; cut < c.bytes.size(); cut += 7) (void)c.reader(std::string_view(c.bytes).substr(0, cut));
    }
    // A CDATA section broken around "]]>" is one text again.
    EXPECT_EQ(HistoryStore::xmlTexts("<v><![CDATA[a]]]]><![CDATA[>b]]></v>"), std::vector<std::string>{"a]]>b"});
}

// CopyQ's tab file: an item count, then per item a version mark, its format count, the format's
// short name as a QString, a flag byte and the data as a QByteArray of UTF-8. A phrase of an even
// number of bytes also reads as UTF-16BE; it must still come out as the UTF-8 it is.
TEST(HistoryStore, CopyQItemsOfEitherLengthKeepTheirText) {
    const auto item = [](const std::string& text) {
        return be32(0xFFFFFFFE) + be32(1) + qString("8plain") + std::string(1, '\0') + qByteArray(text);
    };
    for (const std::string& phrase : {kPhrase, kPhrase + "\n", " " + kPhrase + "\n\n"}) {
        SCOPED_TRACE(phrase.size());
        const auto texts = HistoryStore::qtStreamTexts(be32(3) + item("warm up 1") + item(phrase) + item("last one"));
        EXPECT_NE(std::find(texts.begin(), texts.end(), phrase), texts.end());
        EXPECT_TRUE(anyPhrase(texts));
    }
}

TEST(HistoryStore, LengthsPointingPastTheEndGiveNoText) {
    EXPECT_TRUE(HistoryStore::qtStreamTexts(be32(1000) + "abcdefgh").empty());
    EXPECT_TRUE(HistoryStore::lengthPrefixedTexts(le32(1000) + "abcdefgh").empty());
    EXPECT_TRUE(HistoryStore::jsonTexts("{\"a\": \"" + kPhrase).empty());  // not JSON: nothing, no throw
    EXPECT_TRUE(HistoryStore::qtStreamTexts(std::string("\xff\xff\xff\xff", 4)).empty());
}

// The database is read through a copy: the phrase still in the write-ahead log (not checkpointed,
// the writer holding the file open) is found, and the original files keep every byte.
TEST(HistoryStore, SqliteIsReadFromACopyWithItsLog) {
    TempDir dir;
    const auto file = dir.path / "activity.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    exec(db, "CREATE TABLE \"odd\"\"name\" (id INTEGER, text TEXT, data BLOB);");
    exec(db, "INSERT INTO \"odd\"\"name\" VALUES (1, 'dav:abc', X'00ff00');");
    exec(db, "INSERT INTO \"odd\"\"name\" VALUES (2, NULL, CAST('" + kPhrase + "' AS BLOB));");
    fs::path wal = file;
    wal += "-wal";
    ASSERT_TRUE(fs::exists(wal));
    const auto before = slurp(file) + slurp(wal);

    EXPECT_TRUE(anyPhrase(HistoryStore::sqliteTexts(file)));
    EXPECT_EQ(slurp(file) + slurp(wal), before);
    sqlite3_close(db);

    write(dir.path / "broken.sqlite", "not a database at all");
    EXPECT_TRUE(HistoryStore::sqliteTexts(dir.path / "broken.sqlite").empty());
    EXPECT_TRUE(HistoryStore::sqliteTexts(dir.path / "missing.sqlite").empty());
}

// The places list only what exists, names the manager, and expands the patterned names; reading a
// folder location reads the files inside it.
TEST(HistoryStore, LocationsFindEachManagersFiles) {
    TempDir dir;
    const auto home = dir.path / "home";
    const auto cache = dir.path / "cache";
    write(home / ".local/share/gpaste/history.xml", "<v>" + kPhrase + "</v>");
    write(home / ".local/share/gpaste/other.txt", kPhrase);
    write(home / ".config/copyq/copyq_tab_JmNsaXBib2FyZA==.dat", qString(kPhrase));
    write(home / ".config/copyq/copyq.conf", kPhrase);
    write(cache / "xfce4/clipman/textsrc", "[texts]\ntexts=" + withSpaces(kPhrase, "\\s") + "\n");
    write(home / ".local/share/copyq/copyq/items/a/b/item", std::string("\x01\x02", 2) + kPhrase);

    const auto found = HistoryStore::locations(home, cache);
    std::vector<std::string> names;
    for (const auto& l : found) {
        names.push_back(l.manager + ":" + l.path.filename().string());
        EXPECT_TRUE(anyPhrase(HistoryStore::read(l))) << l.path;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CopyQ:items", "xfce4-clipman:textsrc", "GPaste:history.xml",
                                               "CopyQ:copyq_tab_JmNsaXBib2FyZA==.dat"}));
    EXPECT_EQ(HistoryStore::placeName("GPaste"), "clipboard history of GPaste");
}
