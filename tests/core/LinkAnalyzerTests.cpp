#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/Core.hpp"
#include "core/LinkAnalyzer.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;
namespace LA = korvane::LinkAnalyzer;

namespace {

constexpr Severity I = Severity::info;
constexpr Severity C = Severity::caution;
constexpr Severity D = Severity::danger;

struct Expected {
    Severity severity;
    std::string title;
    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* os) { *os << severity::label(e.severity) << " \"" << e.title << "\""; }

std::vector<Expected> signalsOf(const LinkVerdict& v) {
    std::vector<Expected> out;
    for (const Signal& s : v.assessment.signals()) out.push_back({s.severity(), s.title()});
    return out;
}

const Signal* find(const LinkVerdict& v, std::string_view title) {
    for (const Signal& s : v.assessment.signals())
        if (s.title() == title) return &s;
    return nullptr;
}

// Tests that install a threat list leave an empty index behind.
class LinkAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override { ThreatIntel::shared().install(ThreatList::empty()); }
    void TearDown() override { ThreatIntel::shared().install(ThreatList::empty()); }

    static void installDomains(std::vector<std::pair<std::string, std::optional<std::string>>> domains) {
        ThreatList list;
        list.version = 1;
        for (auto& [value, brand] : domains)
            list.maliciousDomains.push_back({value, std::nullopt, brand, std::nullopt, std::nullopt});
        ThreatIntel::shared().install(list);
    }
};

const std::string kMeetingDetail =
    "Fake recruiters send links to look-alike video call sites that then ask you to install an app or paste a "
    "fix. Real interviews run on Zoom, Teams or Google Meet.";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

TEST(LinkTables, BrandsInOrderWithTheirDomainCounts) {
    struct Row {
        std::string_view name;
        std::size_t domains;
        std::string_view canonical;
        bool isMeeting;
    };
    const Row rows[] = {
        {"Zoom", 6, "zoom", true},          {"Microsoft Teams", 10, "microsoft", true},
        {"Google Meet", 4, "google", true}, {"Webex", 2, "webex", true},
        {"Calendly", 1, "calendly", true},  {"GoTo Meeting", 3, "gotomeeting", true},
        {"Whereby", 1, "whereby", true},    {"Jitsi", 1, "jitsi", true},
        {"Cal.com", 1, "calcom", true},     {"Discord", 3, "discord", false},
        {"Slack", 1, "slack", false},       {"LinkedIn", 2, "linkedin", false},
        {"Telegram", 3, "telegram", false},
    };
    const auto& brands = LA::brands();
    ASSERT_EQ(brands.size(), std::size(rows));
    for (std::size_t i = 0; i < brands.size(); ++i) {
        EXPECT_EQ(brands[i].name, rows[i].name);
        EXPECT_EQ(brands[i].domains.size(), rows[i].domains) << rows[i].name;
        EXPECT_EQ(brands[i].canonical, rows[i].canonical);
        EXPECT_EQ(brands[i].isMeeting, rows[i].isMeeting);
    }
    EXPECT_EQ(brands[1].tokens, (std::vector<std::string_view>{"teams", "msteams", "microsoft", "office365", "skype"}));
    EXPECT_EQ(brands[2].tokens, (std::vector<std::string_view>{"googlemeet", "google-meet", "gmeet", "google"}));
    EXPECT_TRUE(brands[8].tokens.empty());
}

TEST(LinkTables, SetSizesAndConsistency) {
    EXPECT_EQ(LA::knownUnrelated().size(), 9u);
    EXPECT_EQ(LA::shorteners().size(), 13u);
    EXPECT_EQ(LA::cheapTLDs().size(), 22u);
    EXPECT_EQ(LA::partialMatchTokens().size(), 14u);
    EXPECT_EQ(std::size(LA::secondLevelLabels), 11u);
    EXPECT_EQ(std::size(LA::meetingNameWords), 10u);
    EXPECT_EQ(std::size(LA::meetingPathWords), 5u);
    EXPECT_EQ(std::size(LA::downloadEndings), 7u);

    // Every partial token is some brand's token; no official domain is also a shortener or unrelated;
    // every name is lower case.
    for (std::string_view token : LA::partialMatchTokens()) {
        bool owned = std::any_of(LA::brands().begin(), LA::brands().end(), [&](const LA::Brand& b) {
            return std::find(b.tokens.begin(), b.tokens.end(), token) != b.tokens.end();
        });
        EXPECT_TRUE(owned) << token;
    }
    for (const LA::Brand& brand : LA::brands())
        for (std::string_view domain : brand.domains) {
            EXPECT_FALSE(LA::shorteners().contains(domain)) << domain;
            EXPECT_FALSE(LA::knownUnrelated().contains(domain)) << domain;
            EXPECT_EQ(Text::lowercased(domain), domain);
        }
    for (const LA::NameSet* set : {&LA::knownUnrelated(), &LA::shorteners()})
        for (std::string_view domain : *set) EXPECT_EQ(Text::lowercased(domain), domain);
}

// Each official domain is recognised as its brand's own, under its own name and as a host.
TEST_F(LinkAnalyzerTest, EveryOfficialDomainIsConfirmed) {
    for (const LA::Brand& brand : LA::brands())
        for (std::string_view domain : brand.domains) {
            const LinkVerdict v = LA::analyze("https://" + std::string(domain) + "/room");
            EXPECT_EQ(v.brand, std::string(brand.name)) << domain;
            EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{I, "Official " + std::string(brand.name) + " domain"}}))
                << domain;
            EXPECT_EQ(v.isVerifiedOfficial, brand.isMeeting) << domain;
        }
}

TEST_F(LinkAnalyzerTest, UnrelatedDomainsAndShortenersFromTheTables) {
    for (std::string_view domain : LA::knownUnrelated()) {
        const LinkVerdict v = LA::analyze("https://" + std::string(domain) + "/meeting/setup.pkg");
        EXPECT_TRUE(v.assessment.isEmpty()) << domain;
        EXPECT_FALSE(v.brand) << domain;
    }
    for (std::string_view domain : LA::shorteners()) {
        const LinkVerdict v = LA::analyze("https://" + std::string(domain) + "/a1b2");
        EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{C, "Short link hides the real destination"}})) << domain;
    }
}

// ---------------------------------------------------------------------------------------------
// Analysis

TEST_F(LinkAnalyzerTest, GradesLinks) {
    struct Case {
        std::string link;
        std::vector<Expected> signals;
        std::optional<std::string> brand;
        bool meeting;
        bool verified;
    };
    const std::string pretendsZoom = "Pretends to be Zoom";
    const Case cases[] = {
        // Unreadable.
        {"", {{C, "Link could not be read"}}, std::nullopt, false, false},
        {"   \n", {{C, "Link could not be read"}}, std::nullopt, false, false},
        {"https:///only/a/path", {{C, "Link could not be read"}}, std::nullopt, false, false},
        // Official links.
        {"zoom.us/j/85512345678?pwd=aBcD", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"https://us02web.zoom.us/j/85512345678", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"zoom.us/j/85512345678/Zoom.pkg", {{C, "Link downloads a file (.pkg)"}}, "Zoom", true, false},
        {"https://zoom.us/download/ZoomInstaller.app.zip", {{C, "Link downloads a file (.app.zip)"}}, "Zoom", true, false},
        {"https://zoom.us/j/1?file=setup.pkg", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"https://zoom.us/client/Zoom.pkg\n", {{C, "Link downloads a file (.pkg)"}}, "Zoom", true, false},
        {"https://zoom.us/client/Zoom%2Epkg", {{C, "Link downloads a file (.pkg)"}}, "Zoom", true, false},
        {"https://discord.gg/invite/abc", {{I, "Official Discord domain"}}, "Discord", false, false},
        {"https://meet.google.com/abc-defg-hij", {{I, "Official Google Meet domain"}}, "Google Meet", true, true},
        {"https://www.google.de/", {{I, "Official Google Meet domain"}}, "Google Meet", true, true},
        {"https://google.co.uk/", {{I, "Official Google Meet domain"}}, "Google Meet", true, true},
        {"https://google.com.au/", {{I, "Official Google Meet domain"}}, "Google Meet", true, true},
        {"https://teams.microsoft.com/l/meetup-join/19%3ameeting", {{I, "Official Microsoft Teams domain"}},
         "Microsoft Teams", true, true},
        {"https://teams.cloud.microsoft/meet/123", {{I, "Official Microsoft Teams domain"}}, "Microsoft Teams", true, true},
        {"HTTPS://ZOOM.US./J/1", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"https://zoom.us:443/j/1", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"https://user:secret@zoom.us:443/j/1", {{D, "Hides the real destination"}}, "Zoom", true, false},
        // Impersonation by token.
        {"https://zoom-meeting.example/j/1", {{D, pretendsZoom}, {D, "Unknown meeting platform"}}, "Zoom", true, false},
        {"zoommeeting.example", {{D, pretendsZoom}, {D, "Unknown meeting platform"}}, "Zoom", true, false},
        {"myzoomcall.example", {{D, pretendsZoom}}, "Zoom", true, false},
        {"https://zoom.us.example/j/1", {{D, pretendsZoom}}, "Zoom", true, false},
        {"google-login.example", {{D, "Pretends to be Google Meet"}}, "Google Meet", true, false},
        {"googlelogin.example", {}, std::nullopt, false, false},
        {"https://teams.acme.example/", {{D, "Pretends to be Microsoft Teams"}}, "Microsoft Teams", true, false},
        {"https://discord-nitro.example/gift", {{D, "Pretends to be Discord"}}, "Discord", false, false},
        {"https://discord-gift.xyz/claim.dmg",
         {{D, "Pretends to be Discord"}, {C, "Uses a cheap domain extension"}, {D, "Link downloads a file (.dmg)"}},
         "Discord", false, false},
        // Look-alikes.
        {"zoorn.example", {{D, "Lookalike of Zoom"}}, "Zoom", true, false},
        {"calendy.example", {{D, "Lookalike of Calendly"}}, "Calendly", true, false},
        {"https://te1egram.example/", {{D, "Lookalike of Telegram"}}, "Telegram", false, false},
        {"https://secure-linkedln.example/", {{D, "Lookalike of LinkedIn"}}, "LinkedIn", false, false},
        {"slak.example", {}, std::nullopt, false, false},
        {"calcom.example", {}, std::nullopt, false, false},
        // A look-alike in a label outside the registrable name is caught the same way, after the
        // registrable name has had its turn and never on official or unrelated domains.
        {"https://meet.googie.example.com/abc", {{D, "Lookalike of Google Meet"}}, "Google Meet", true, false},
        {"https://join.zoorn.call-center.example/", {{D, "Lookalike of Zoom"}}, "Zoom", true, false},
        {"https://zoorn.te1egram.example/", {{D, "Lookalike of Telegram"}}, "Telegram", false, false},
        {"https://calendy.zoom.us/", {{I, "Official Zoom domain"}}, "Zoom", true, true},
        {"https://googie.zoominfo.com/", {}, std::nullopt, false, false},
        {"https://docs.example.org/", {}, std::nullopt, false, false},
        // Meeting words and cheap extensions.
        {"https://plain.xyz/", {}, std::nullopt, false, false},
        {"https://meet-now.xyz/room",
         {{C, "Unknown meeting platform"}, {C, "Uses a cheap domain extension"}}, std::nullopt, true, false},
        {"https://talent-hub.example/interview/42", {{C, "Unknown meeting platform"}}, std::nullopt, true, false},
        {"https://talent-hub.example/join%2Dcall", {{C, "Unknown meeting platform"}}, std::nullopt, true, false},
        {"https://talent-hub.example/?next=interview", {}, std::nullopt, false, false},
        {"https://videocall-room.online/app/Setup.dmg",
         {{C, "Unknown meeting platform"}, {C, "Uses a cheap domain extension"}, {D, "Link downloads a file (.dmg)"}},
         std::nullopt, true, false},
        {"https://example.com/Installer.pkg", {}, std::nullopt, false, false},
        // Unrelated and shortened.
        {"https://zoominfo.com/c/acme/123", {}, std::nullopt, false, false},
        {"https://www.meetup.com/crypto-meeting/", {}, std::nullopt, false, false},
        {"https://bit.ly/3xYz", {{C, "Short link hides the real destination"}}, std::nullopt, false, false},
        // Hidden destinations.
        {"https://zoom.us@evil.example/j/1", {{D, "Hides the real destination"}}, std::nullopt, false, false},
        {"https://evil.example/path@zoom.us", {}, std::nullopt, false, false},
        {"https://a@b@evil.example/", {{D, "Hides the real destination"}}, std::nullopt, false, false},
        // Without a scheme the link is read as with "https://", user-name trick included.
        {"zoom.us@evil.example/j/1", {{D, "Hides the real destination"}}, std::nullopt, false, false},
        {"  www.zoom.us@evil.example/j/1\n", {{D, "Hides the real destination"}}, std::nullopt, false, false},
        {"evil.example/j/1?u=zoom.us@x", {}, std::nullopt, false, false},
        // Addresses a browser reaches without a name.
        {"http://192.168.4.20/join", {{C, "Points to a raw IP address"}}, std::nullopt, false, false},
        {"https://[2001:db8::7]:8443/meeting", {{C, "Points to a raw IP address"}, {C, "Unknown meeting platform"}},
         std::nullopt, true, false},
        // International look-alike characters.
        {"https://xn--zm-ldaa.us/j/1", {{D, "Uses disguised characters in the address"}}, std::nullopt, false, false},
        {"https://z\xD0\xBE\xD0\xBEm.us/j/1", {{D, "Uses disguised characters in the address"}}, std::nullopt, false, false},
        {"https://user@xn--80ak6aa92e.com@zoom.us/", {{D, "Uses disguised characters in the address"},
                                                      {D, "Hides the real destination"}}, "Zoom", true, false},
        {"https://ZOOM-MEET\xC3\x89.example/", {{D, "Uses disguised characters in the address"}, {D, pretendsZoom},
                                                {D, "Unknown meeting platform"}}, "Zoom", true, false},
    };
    for (const Case& c : cases) {
        const LinkVerdict v = LA::analyze(c.link);
        EXPECT_EQ(signalsOf(v), c.signals) << c.link;
        EXPECT_EQ(v.brand, c.brand) << c.link;
        EXPECT_EQ(v.isMeetingRelated, c.meeting) << c.link;
        EXPECT_EQ(v.isVerifiedOfficial, c.verified) << c.link;
        EXPECT_EQ(v.url, c.link);
        EXPECT_EQ(v.severity(), v.assessment.severity());
    }
}

TEST_F(LinkAnalyzerTest, SignalTexts) {
    LinkVerdict v = LA::analyze("https://zoom-meeting.example/j/1");
    EXPECT_EQ(find(v, "Pretends to be Zoom")->detail(),
              "Zoom never uses zoom-meeting.example. Official domains: zoom.com, zoom.de, zoom.es.");
    EXPECT_EQ(find(v, "Unknown meeting platform")->detail(), kMeetingDetail);

    v = LA::analyze("zoorn.example");
    EXPECT_EQ(find(v, "Lookalike of Zoom")->detail(),
              "zoorn.example is spelled to look like zoom. This is a classic phishing trick.");
    EXPECT_EQ(find(LA::analyze("meet.googie.example.com"), "Lookalike of Google Meet")->detail(),
              "example.com is spelled to look like google. This is a classic phishing trick.");

    v = LA::analyze("https://zoom.us/j/1");
    EXPECT_EQ(find(v, "Official Zoom domain")->detail(), "zoom.us");

    v = LA::analyze("https://meet-now.xyz/Setup.dmg");
    EXPECT_EQ(find(v, "Uses a cheap domain extension")->detail(),
              ".xyz domains cost almost nothing and are common in scam campaigns.");
    EXPECT_EQ(find(v, "Link downloads a file (.dmg)")->detail(),
              "A meeting link should open a page, not download software.");

    v = LA::analyze("https://zoom.us@Evil.Example/");
    EXPECT_EQ(find(v, "Hides the real destination")->detail(),
              "Everything before the @ is ignored by the browser. The real site is evil.example.");

    v = LA::analyze("http://10.0.0.1/");
    EXPECT_EQ(find(v, "Points to a raw IP address")->detail(),
              "Real meeting and company links use a domain name, not 10.0.0.1.");

    v = LA::analyze("https://xn--zm-ldaa.us/");
    EXPECT_EQ(find(v, "Uses disguised characters in the address")->detail(),
              "The domain contains international characters that can look identical to normal letters "
              "(xn--zm-ldaa.us).");

    v = LA::analyze("");
    EXPECT_EQ(v.assessment.signals().front().detail(), "The address is malformed.");
    EXPECT_EQ(v.host, "");
}

TEST_F(LinkAnalyzerTest, ThreatListHits) {
    installDomains({{"wallet-verify.example", "MetaMask"}, {"zoorn.example", std::nullopt},
                    {"us02web.zoom.us", "Zoom"}, {"meet-scam.example", std::nullopt}});

    LinkVerdict v = LA::analyze("https://login.wallet-verify.example/");
    EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{D, "Known scam domain"}}));
    EXPECT_EQ(v.assessment.signals()[0].detail(),
              "wallet-verify.example is on the Korvane threat list (imitates MetaMask). Do not open it.");
    EXPECT_EQ(v.brand, "MetaMask");
    EXPECT_TRUE(v.isMeetingRelated);

    // Without a listed brand the look-alike search still runs and names the brand.
    v = LA::analyze("https://zoorn.example/j/1");
    EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{D, "Known scam domain"}, {D, "Lookalike of Zoom"}}));
    EXPECT_EQ(v.assessment.signals()[0].detail(), "zoorn.example is on the Korvane threat list. Do not open it.");
    EXPECT_EQ(v.brand, "Zoom");

    v = LA::analyze("https://meet-scam.example/");
    EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{D, "Known scam domain"}, {C, "Unknown meeting platform"}}));
    EXPECT_FALSE(v.brand);

    // A listed host on an official domain keeps the official brand and loses its confirmation.
    v = LA::analyze("https://us02web.zoom.us/j/1");
    EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{D, "Known scam domain"}}));
    EXPECT_EQ(v.brand, "Zoom");
    EXPECT_TRUE(v.isMeetingRelated);
    EXPECT_FALSE(v.isVerifiedOfficial);
    EXPECT_EQ(signalsOf(LA::analyze("https://zoom.us/j/1")), (std::vector<Expected>{{I, "Official Zoom domain"}}));

    // A listed brand stops the look-alike search; a listed, meeting-related link is checked for downloads.
    installDomains({{"zoorn.example", "Zoom"}});
    v = LA::analyze("https://zoorn.example/Zoom.pkg");
    EXPECT_EQ(signalsOf(v), (std::vector<Expected>{{D, "Known scam domain"}, {D, "Link downloads a file (.pkg)"}}));
}

// Links that hide their real host somewhere a careless reading would take it from.
TEST_F(LinkAnalyzerTest, HostsHiddenInPathsQueriesAndUserNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"evil.example/login?continue=https://zoom.us/j/1", "evil.example"},
        {"evil.example#https://zoom.us", "evil.example"},
        {"https://evil.example/caf\xC3\xA9@zoom.us/j/1", "evil.example"},  // does not parse: read by hand
        {"https://evil.example\\@zoom.us/", "evil.example"},
        {"https://zoom.us#@evil.example", "zoom.us"},
        {"https://zoom.us?@evil.example", "zoom.us"},
    };
    for (const auto& [link, host] : cases) {
        const LinkVerdict v = LA::analyze(link);
        EXPECT_EQ(v.host, host) << link;
        EXPECT_EQ(v.isVerifiedOfficial, host == "zoom.us" && v.assessment.warnings().empty()) << link;
    }
    EXPECT_FALSE(LA::analyze("evil.example/login?continue=https://zoom.us/j/1").brand);
}

// ---------------------------------------------------------------------------------------------
// Fixed helpers

TEST(LinkHelpers, HostOf) {
    const std::pair<std::string, std::string> cases[] = {
        {"zoom.us/j/1", "zoom.us"},
        {"  https://Zoom.US/j/1 \n", "zoom.us"},
        {"https://user:pa%20ss@host.example:8080/p?q#f", "host.example"},
        {"https://host.example.:443", "host.example"},
        {"https://..host.example../", "host.example"},
        {"https://[2001:DB8::7]:8443/x", "2001:db8::7"},
        {"http://192.0.2.16:80/", "192.0.2.16"},
        {"zoom.us:8080/x", "zoom.us"},
        {"mailto:a@b.example", "b.example"},
        {"https://%7Aoom.us/", "zoom.us"},
        {"https://%C3%A9xample.com/", "\xC3\xA9xample.com"},
        {"https://zoom%2Fus.evil/", "zoom%2fus.evil"},  // an escaped "/" is no host character
        {"https://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com"},
        {"https://\xD0\x97\xD0\xBE\xD0\xBEm.us/j/1", "\xD0\xB7\xD0\xBE\xD0\xBEm.us"},  // lower-cased, read by hand
        {"https://exa mple.com:99/x", "exa mple.com"},
        {"://zoom.us/x", "zoom.us"},
        {"https://", ""},
        {"", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& [link, host] : cases) EXPECT_EQ(LA::hostOf(link), host) << link;
}

TEST(LinkHelpers, RegistrableDomainAndName) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.b.example.co.uk", "example.co.uk"}, {"example.co.uk", "example.co.uk"}, {"shop.example.com.au", "example.com.au"},
        {"x.example.gob.mx", "example.gob.mx"}, {"meet.google.com", "google.com"},  {"a.example.org", "example.org"},
        {"co.uk", "co.uk"},                     {"a.b.c.d.example", "d.example"},   {"a.com.info", "com.info"},
        {"x.example.co.uk.", "example.co.uk"},  {"localhost", "localhost"},        {"192.168.0.1", "192.168.0.1"},
        {"2001:db8::7", "2001:db8::7"},         {"", ""},                           {"teams.cloud.microsoft", "cloud.microsoft"},
    };
    for (const auto& [host, registrable] : cases) EXPECT_EQ(LA::registrableDomain(host), registrable) << host;

    EXPECT_EQ(LA::registrableName("zoom-meeting.example"), "zoom-meeting");
    EXPECT_EQ(LA::registrableName("Example.CO.uk"), "example");
    EXPECT_EQ(LA::registrableName("..."), "...");
    EXPECT_EQ(LA::registrableName(""), "");
}

TEST(LinkHelpers, IPAddressesAndGoogleCountryDomains) {
    for (const char* host : {"1.2.3.4", "255.255.255.255", "999.999.999.999", "::1", "fe80::1", "a:b",
                             "\xD9\xA1.\xD9\xA2.\xD9\xA3.\xD9\xA4"})  // Arabic-Indic digits are digits too
        EXPECT_TRUE(LA::isIPAddress(host)) << host;
    for (const char* host : {"1.2.3", "1.2.3.4.5", "1234.1.1.1", "a.b.c.d", "", "zoom.us"})
        EXPECT_FALSE(LA::isIPAddress(host)) << host;

    const LA::Brand& zoom = LA::brands()[0];
    const LA::Brand& google = LA::brands()[2];
    for (const char* domain : {"google.com", "google.de", "google.co.jp", "google.com.br", "google.co.uk"})
        EXPECT_TRUE(LA::isGoogleCountryDomain(google, domain)) << domain;
    for (const char* domain : {"google.net", "google.xyz", "google.com.abc", "google", "googl.de",
                               "google.DE", "evil.google.de.example", "google.de.example"})
        EXPECT_FALSE(LA::isGoogleCountryDomain(google, domain)) << domain;
    EXPECT_FALSE(LA::isGoogleCountryDomain(zoom, "google.de"));
}

// ---------------------------------------------------------------------------------------------
// Extraction

TEST(LinkExtraction, FindsCleansAndLimits) {
    using List = std::vector<std::string>;
    EXPECT_EQ(LA::extractURLs("no links here, just zoom.us and text", 10), List{});
    EXPECT_EQ(LA::extractURLs("", 10), List{});
    EXPECT_EQ(LA::extractURLs("Join at www.Zoom.us/j/1. Or https://meet.google.com/abc!", 10),
              (List{"https://www.Zoom.us/j/1", "https://meet.google.com/abc"}));
    EXPECT_EQ(LA::extractURLs("\"https://a.example/x\", 'https://b.example/y'; (https://c.example/z)", 10),
              (List{"https://a.example/x", "https://b.example/y", "https://c.example/z"}));
    EXPECT_EQ(LA::extractURLs("<a href=\"HTTP://A.example/?q=1&r=2\">x</a> [http://b.example]", 10),
              (List{"HTTP://A.example/?q=1&r=2", "http://b.example"}));
    EXPECT_EQ(LA::extractURLs("https://a.example/x?? https://a.example/x. https://a.example/x", 10),
              (List{"https://a.example/x"}));
    EXPECT_EQ(LA::extractURLs("https://caf\xC3\xA9.example/\xE2\x9C\x93 next", 10),
              (List{"https://caf\xC3\xA9.example/\xE2\x9C\x93"}));
    EXPECT_EQ(LA::extractURLs("xhttps://a.example https://b.example", 10), (List{"https://b.example"}));

    const std::string many = "https://1.example https://2.example https://1.example https://3.example https://4.example";
    EXPECT_EQ(LA::extractURLs(many, 3), (List{"https://1.example", "https://2.example", "https://3.example"}));
    EXPECT_EQ(LA::extractURLs(many, 1), (List{"https://1.example"}));
    EXPECT_EQ(LA::extractURLs(many, 0), List{});
}

// The tables and patterns are built once; first use from several threads at the same time is safe.
TEST_F(LinkAnalyzerTest, ConcurrentUse) {
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ok, t] {
            for (int i = 0; i < 50; ++i)
                ok[t] += LA::analyze("https://zoom-meeting.example/j/1").brand == "Zoom" &&
                         LA::extractURLs("see www.a.example", 5).size() == 1;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok, std::vector<int>(4, 50));
}
