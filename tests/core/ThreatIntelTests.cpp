#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <thread>

#include "core/Core.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;

namespace {

ThreatList::Entry entry(std::string value, std::optional<std::string> brand = std::nullopt,
                        std::optional<std::string> note = std::nullopt) {
    return ThreatList::Entry{std::move(value), std::move(note), std::move(brand), std::nullopt, std::nullopt};
}

// Every test starts from and leaves behind an empty index.
class ThreatIntelTest : public ::testing::Test {
protected:
    void SetUp() override { ThreatIntel::shared().install(ThreatList::empty()); }
    void TearDown() override { ThreatIntel::shared().install(ThreatList::empty()); }
    ThreatIntel& intel = ThreatIntel::shared();
};

}  // namespace

TEST_F(ThreatIntelTest, EmptyIndexAnswersNo) {
    EXPECT_TRUE(intel.isEmpty());
    EXPECT_EQ(intel.current(), ThreatList::empty());
    EXPECT_FALSE(intel.domainMatch("evil.example", "evil.example").hit);
    EXPECT_FALSE(intel.fakeAppName("Zoom.dmg"));
    EXPECT_FALSE(intel.isKnownHash(std::string(64, 'a')));
    EXPECT_FALSE(intel.product("ABCDE12345"));
    EXPECT_FALSE(intel.isMalwareLabel("com.evil"));
    EXPECT_FALSE(intel.malwarePath("/tmp/x", "/home/a"));
    EXPECT_FALSE(intel.maliciousAddress("0xabc"));
    EXPECT_FALSE(intel.maliciousExtension("abc"));
    EXPECT_FALSE(intel.domainMatch("", "").hit);
}

TEST_F(ThreatIntelTest, VersionZeroStillIndexes) {
    ThreatList list;
    list.malwareLabels = {entry("com.Evil.Agent")};
    intel.install(list);
    EXPECT_TRUE(intel.isEmpty());
    EXPECT_TRUE(intel.isMalwareLabel("COM.EVIL.AGENT"));
    list.version = 3;
    intel.install(list);
    EXPECT_FALSE(intel.isEmpty());
    EXPECT_EQ(intel.current(), list);
}

TEST_F(ThreatIntelTest, DomainMatch) {
    ThreatList list;
    list.version = 1;
    list.maliciousDomains = {entry("evil.example", "MetaMask"), entry("login.other.example"),
                             entry("nobrand.scam.example"), entry("scam.example", "Ledger")};
    intel.install(list);
    struct Case {
        const char* host;
        const char* registrable;
        bool hit;
        std::optional<std::string> brand;
    };
    const Case cases[] = {
        {"login.evil.example", "evil.example", true, "MetaMask"},
        {"LOGIN.Evil.Example", "EVIL.example", true, "MetaMask"},
        {"login.other.example", "other.example", true, std::nullopt},
        {"a.login.other.example", "other.example", false, std::nullopt},
        // The listed host wins, even without a brand, over its branded registrable domain.
        {"nobrand.scam.example", "scam.example", true, std::nullopt},
        {"www.scam.example", "scam.example", true, "Ledger"},
        {"evil.example.com", "example.com", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = intel.domainMatch(c.host, c.registrable);
        EXPECT_EQ(m.hit, c.hit) << c.host;
        EXPECT_EQ(m.brand, c.brand) << c.host;
    }
}

TEST_F(ThreatIntelTest, FakeAppNamesInDocumentOrder) {
    ThreatList list;
    list.fakeAppNames = {entry("Zoom-Installer"), entry("zoom"), entry("Ledger Live Update")};
    intel.install(list);
    EXPECT_EQ(intel.fakeAppName("Zoom-Installer.DMG"), "zoom-installer");
    EXPECT_EQ(intel.fakeAppName("my zoom app"), "zoom");
    EXPECT_EQ(intel.fakeAppName("LEDGER LIVE UPDATE.pkg"), "ledger live update");
    EXPECT_FALSE(intel.fakeAppName("Zoo"));
}

TEST_F(ThreatIntelTest, MalwarePaths) {
    ThreatList list;
    list.malwarePaths = {entry("~/Library/Foo"), entry("/Library/Evil"), entry("~")};
    intel.install(list);
    struct Case {
        const char* path;
        std::optional<std::string> match;
    };
    const Case cases[] = {
        {"/Users/a/Library/Foo", "~/Library/Foo"},
        {"/Users/a/Library/Foo/bar", "~/Library/Foo"},
        {"/Library/Evil/x.plist", "/Library/Evil"},
        {"/Library/Evilness", std::nullopt},
        {"/Users/a", "~"},
        {"/Users/a/Documents", "~"},
        {"/Users/ab", std::nullopt},
        {"/users/a/library/foo", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(intel.malwarePath(c.path, "/Users/a"), c.match) << c.path;

    ThreatList second;
    second.malwarePaths = {entry("~/Library/Foo")};
    intel.install(second);
    EXPECT_FALSE(intel.malwarePath("/Users/a/Library/Foobar", "/Users/a"));
}

TEST_F(ThreatIntelTest, CaseRulesOfEachLookup) {
    const std::string digest = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    ThreatList list;
    list.fileHashes = {entry(digest)};
    list.publisherTeamIDs = {entry("ABCDE12345", "Ledger Live"), entry("NOBRAND123")};
    list.maliciousExtensionIDs = {entry("nkbihfbeogaeaoehlefnkodbefgpgknn", std::nullopt, "fake MetaMask"),
                                  entry("bothnotebrand", "Brand", "Note"), entry("neither")};
    intel.install(list);
    EXPECT_TRUE(intel.isKnownHash(Text::lowercased(digest)));
    EXPECT_TRUE(intel.isKnownHash(digest));
    EXPECT_EQ(intel.product("ABCDE12345"), "Ledger Live");
    EXPECT_FALSE(intel.product("abcde12345"));
    EXPECT_FALSE(intel.product("NOBRAND123"));
    EXPECT_EQ(intel.maliciousExtension("nkbihfbeogaeaoehlefnkodbefgpgknn"), "fake MetaMask");
    EXPECT_FALSE(intel.maliciousExtension("NKBIHFBEOGAEAOEHLEFNKODBEFGPGKNN"));
    EXPECT_EQ(intel.maliciousExtension("bothnotebrand"), "Note");
    EXPECT_EQ(intel.maliciousExtension("neither"), "wallet clone");
}

TEST_F(ThreatIntelTest, AddressKeysAndLabels) {
    ThreatList list;
    list.maliciousAddresses = {
        entry("  0xAbCdEf0123456789abcdef0123456789ABCDEF01 \n", "Drainer", "ignored note"),
        entry("0xabcdef0123456789abcdef0123456789abcdef01", "Second"),
        entry("1BoatSLRHtKNngkdXEeobR76b53LETtpyT", std::nullopt, "Scammer"),
        entry("BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ"),
        entry("bitcoincash:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6A"),
    };
    intel.install(list);
    EXPECT_EQ(intel.maliciousAddress("0xabcdef0123456789abcdef0123456789abcdef01"), "Drainer");
    EXPECT_EQ(intel.maliciousAddress("0XABCDEF0123456789ABCDEF0123456789ABCDEF01"), "Drainer");
    EXPECT_EQ(intel.maliciousAddress(" 1BoatSLRHtKNngkdXEeobR76b53LETtpyT\t"), "Scammer");
    EXPECT_FALSE(intel.maliciousAddress("1boatslrhtknngkdxeeobr76b53lettpyt"));
    EXPECT_EQ(intel.maliciousAddress("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), "a known attacker wallet");
    EXPECT_EQ(intel.maliciousAddress("BitcoinCash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"),
              "a known attacker wallet");
    EXPECT_EQ(ThreatIntel::addressKey("  LTC1QXYZ "), "ltc1qxyz");
    EXPECT_EQ(ThreatIntel::addressKey("TXyz"), "TXyz");
}

TEST_F(ThreatIntelTest, RepeatedKeysInstallWithoutAborting) {
    ThreatList list;
    list.maliciousDomains = {entry("a.example", "One"), entry("A.example", "Two")};
    list.maliciousExtensionIDs = {entry("id", "One"), entry("id", "Two")};
    list.publisherTeamIDs = {entry("T", "One"), entry("T", "Two")};
    intel.install(list);
    EXPECT_TRUE(intel.domainMatch("a.example", "a.example").hit);
    EXPECT_TRUE(intel.maliciousExtension("id"));
    EXPECT_TRUE(intel.product("T"));
}

TEST_F(ThreatIntelTest, ConcurrentLookupsSeeWholeLists) {
    ThreatList a, b;
    a.version = 1;
    b.version = 2;
    for (int i = 0; i < 200; ++i) {
        a.malwareLabels.push_back(entry("a" + std::to_string(i)));
        a.fileHashes.push_back(entry("ha" + std::to_string(i)));
        b.malwareLabels.push_back(entry("b" + std::to_string(i)));
        b.fileHashes.push_back(entry("hb" + std::to_string(i)));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            // A snapshot is always one whole document, never a mix of two.
            ThreatList now = intel.current();
            const char expected = now.version == 1 ? 'a' : 'b';
            for (const auto& e : now.malwareLabels)
                if (e.value[0] != expected) ++torn;
            for (const auto& e : now.fileHashes)
                if (e.value[1] != expected) ++torn;
            (void)intel.isMalwareLabel("a7");
            (void)intel.isKnownHash("hb7");
        }
    });
    for (int i = 0; i < 300; ++i) intel.install(i % 2 ? a : b);
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// ---------------------------------------------------------------------------------------------
// Document form

TEST(ThreatListJson, ReadsAndWrites) {
    const char* text = R"({
      "version": 12, "published": "2025-03-01T14:00:00+02:00", "extra": [1,2],
      "maliciousDomains": [{"value": "evil.example", "brand": "MetaMask", "added": "2025-01-01", "future": 1}],
      "fakeAppNames": null,
      "malwareLabels": [{"value": "com.evil", "note": null, "source": "report"}]
    })";
    ThreatList list = ThreatList::decode(text);
    EXPECT_EQ(list.version, 12);
    EXPECT_EQ(list.published, *Date::fromInternetDateTime("2025-03-01T12:00:00Z"));
    ASSERT_EQ(list.maliciousDomains.size(), 1u);
    EXPECT_EQ(list.maliciousDomains[0].brand, "MetaMask");
    EXPECT_EQ(list.maliciousDomains[0].added, "2025-01-01");
    EXPECT_FALSE(list.malwareLabels[0].note);
    EXPECT_EQ(list.malwareLabels[0].source, "report");
    EXPECT_TRUE(list.fakeAppNames.empty());

    json written = list.toJson();
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written["published"], "2025-03-01T12:00:00Z");
    EXPECT_EQ(written["fileHashes"], json::array());
    EXPECT_EQ(written["malwareLabels"][0], json::parse(R"({"value":"com.evil","source":"report"})"));
    EXPECT_EQ(ThreatList::decode(written.dump()), list);
}

TEST(ThreatListJson, EmptyListRoundTrips) {
    json j = ThreatList::empty().toJson();
    EXPECT_EQ(j["published"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(ThreatList::decode(j.dump()), ThreatList::empty());
}

TEST(ThreatListJson, RejectedDocuments) {
    const char* bad[] = {
        R"({"published": "2025-03-01T12:00:00Z"})",
        R"({"version": 1})",
        R"({"version": "1", "published": "2025-03-01T12:00:00Z"})",
        R"({"version": 1.5, "published": "2025-03-01T12:00:00Z"})",
        R"({"version": 1, "published": 762530400})",
        R"({"version": 1, "published": "2025-03-01"})",
        R"({"version": 1, "published": "2025-03-01T12:00:00.5Z"})",
        R"({"version": 1, "published": "2025-03-01T12:00:00"})",
        R"({"version": 1, "published": "2025-02-30T12:00:00Z"})",
        R"({"version": 1, "published": "2025-03-01 12:00:00Z"})",
        R"({"version": 1, "published": "2025-03-01T24:00:00Z"})",
        R"({"version": 1, "published": "2025-03-01T12:00:00+0200"})",
        R"({"version": 1, "published": "2025-03-01T12:00:00Z", "maliciousDomains": [{"brand": "x"}]})",
        R"({"version": 1, "published": "2025-03-01T12:00:00Z", "maliciousDomains": [{"value": 5}]})",
        R"({"version": 1, "published": "2025-03-01T12:00:00Z", "fileHashes": {"value": "x"}})",
        R"({"version": 1, "published": "2025-03-01T12:00:00Z", "fileHashes": ["abc"]})",
        R"({"version": 1, "published": "2025-03-01T12:00:00Z", "fileHashes": [{"value": "a", "note": 1}]})",
        R"({"version": 18446744073709551615, "published": "2025-03-01T12:00:00Z"})",
        R"([])",
        R"(not json)",
        "",
    };
    for (const char* text : bad) {
        EXPECT_THROW(ThreatList::decode(text), DecodeError) << text;
        EXPECT_FALSE(ThreatList::read(text)) << text;
    }
}

TEST(Dates, InternetDateTime) {
    struct Case {
        const char* text;
        double unix;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2001-01-01T00:00:00Z", 978307200},
        {"2025-03-01T14:00:00+02:00", 1740830400},
        {"2025-03-01T12:00:00z", 1740830400},
        {"2025-03-01t06:30:00-05:30", 1740830400},
        {"2024-02-29T00:00:00Z", 1709164800},
    };
    for (const auto& c : cases) {
        auto d = Date::fromInternetDateTime(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->unixSeconds(), c.unix) << c.text;
    }
    EXPECT_FALSE(Date::fromInternetDateTime("2023-02-29T00:00:00Z"));
    EXPECT_EQ(Date{0}.internetDateTime(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(Date::distantPast().internetDateTime(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(Date::fromUnix(-1).internetDateTime(), "1969-12-31T23:59:59Z");
}

// A published list with empty (or blank) values installs, but nothing empty matches: not an empty
// question, and not every name, path or background item through an empty fragment or prefix.
TEST_F(ThreatIntelTest, EmptyValuesMatchNothing) {
    ThreatList list;
    list.version = 4;
    for (const char* blank : {"", "  ", "\t\n"}) {
        list.maliciousDomains.push_back(entry(blank, "Brand"));
        list.fakeAppNames.push_back(entry(blank));
        list.malwareLabels.push_back(entry(blank));
        list.malwarePaths.push_back(entry(blank));
        list.maliciousExtensionIDs.push_back(entry(blank));
        list.publisherTeamIDs.push_back(entry(blank, "Product"));
        list.fileHashes.push_back(entry(blank));
        list.maliciousAddresses.push_back(entry(blank));
    }
    list.malwareLabels.push_back(entry("com.evil.agent"));
    intel.install(list);
    EXPECT_EQ(intel.current(), list);  // the document itself is kept as published

    struct Case {
        const char* lookup;
        bool answered;
    };
    const Case cases[] = {
        {"domain, empty host and registrable", intel.domainMatch("", "").hit},
        {"domain, empty host", intel.domainMatch("", "good.example").hit},
        {"domain, blank host", intel.domainMatch("  ", "  ").hit},
        {"fake app name, any name", intel.fakeAppName("Zoom.dmg").has_value()},
        {"fake app name, empty name", intel.fakeAppName("").has_value()},
        {"label, empty", intel.isMalwareLabel("")},
        {"label, blank", intel.isMalwareLabel("  ")},
        {"path, any path", intel.malwarePath("/Users/a/Library/x", "/Users/a").has_value()},
        {"path, empty", intel.malwarePath("", "").has_value()},
        {"extension, empty", intel.maliciousExtension("").has_value()},
        {"team ID, empty", intel.product("").has_value()},
        {"team ID, blank", intel.product("  ").has_value()},
        {"digest, empty", intel.isKnownHash("")},
        {"address, empty", intel.maliciousAddress("").has_value()},
        {"address, blank", intel.maliciousAddress(" \n").has_value()},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.answered) << c.lookup;
    EXPECT_TRUE(intel.isMalwareLabel("COM.EVIL.AGENT"));  // the rest of the list still counts
}
