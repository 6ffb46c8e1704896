#include <gtest/gtest.h>

#include "core/Uri.hpp"

using namespace korvane;

namespace {

struct Parts {
    std::optional<std::string> scheme, userInfo, host, port;
    std::string path;
    std::optional<std::string> query, fragment;
    bool operator==(const Parts&) const = default;
};

std::optional<std::string> text(std::optional<std::string_view> v) {
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

std::optional<Parts> split(std::string_view s) {
    auto uri = UriReference::parse(s);
    if (!uri) return std::nullopt;
    return Parts{text(uri->scheme), text(uri->userInfo), text(uri->host), text(uri->port),
                 std::string(uri->path), text(uri->query), text(uri->fragment)};
}

void PrintTo(const Parts& p, std::ostream* os) {
    auto show = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("-"); };
    *os << "scheme=" << show(p.scheme) << " user=" << show(p.userInfo) << " host=" << show(p.host)
        << " port=" << show(p.port) << " path=\"" << p.path << "\" query=" << show(p.query)
        << " fragment=" << show(p.fragment);
}

constexpr auto none = std::nullopt;

}  // namespace

// The examples of RFC 3986 sections 1.1.2 and 3, split into their components.
TEST(UriReference, SplitsTheRFCExamples) {
    struct Case {
        std::string uri;
        Parts parts;
    };
    const Case cases[] = {
        {"ftp://ftp.is.co.za/rfc/rfc1808.txt", {"ftp", none, "ftp.is.co.za", none, "/rfc/rfc1808.txt", none, none}},
        {"http://www.ietf.org/rfc/rfc2396.txt", {"http", none, "www.ietf.org", none, "/rfc/rfc2396.txt", none, none}},
        {"ldap://[2001:db8::7]/c=GB?objectClass?one", {"ldap", none, "2001:db8::7", none, "/c=GB", "objectClass?one", none}},
        {"mailto:John.Doe@example.com", {"mailto", none, none, none, "John.Doe@example.com", none, none}},
        {"news:comp.infosystems.www.servers.unix", {"news", none, none, none, "comp.infosystems.www.servers.unix", none, none}},
        {"tel:+1-816-555-1212", {"tel", none, none, none, "+1-816-555-1212", none, none}},
        {"telnet://192.0.2.16:80/", {"telnet", none, "192.0.2.16", "80", "/", none, none}},
        {"urn:oasis:names:specification:docbook:dtd:xml:4.1.2",
         {"urn", none, none, none, "oasis:names:specification:docbook:dtd:xml:4.1.2", none, none}},
        {"foo://example.com:8042/over/there?name=ferret#nose",
         {"foo", none, "example.com", "8042", "/over/there", "name=ferret", "nose"}},
        {"urn:example:animal:ferret:nose", {"urn", none, none, none, "example:animal:ferret:nose", none, none}},
        // Section 3.2.1 user information, 3.2.3 empty port, 6.2.2 escapes and case.
        {"ftp://user:pass@host.example:/a", {"ftp", "user:pass", "host.example", "", "/a", none, none}},
        {"eXAMPLE://a/./b/../b/%63/%7bfoo%7d", {"eXAMPLE", none, "a", none, "/./b/../b/%63/%7bfoo%7d", none, none}},
        {"http://[v7.fe80::a+en1]/", {"http", none, "v7.fe80::a+en1", none, "/", none, none}},
        {"file:///etc/hosts", {"file", none, "", none, "/etc/hosts", none, none}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.uri), c.parts) << c.uri;
}

// Every reference of RFC 3986 section 5.4 is a valid relative reference (or URI).
TEST(UriReference, AcceptsTheReferenceResolutionExamples) {
    for (const char* ref :
         {"g:h", "g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x", "g;x", "g;x?y#s", "", ".",
          "./", "..", "../", "../g", "../..", "../../", "../../g", "../../../g", "/./g", "/../g", "g.", ".g", "g..",
          "..g", "./../g", "./g/.", "g/./h", "g/../h", "g;x=1/./y", "g;x=1/../y", "g?y/./x", "g?y/../x", "g#s/./x",
          "g#s/../x", "http:g", "http://a/b/c/d;p?q"})
        EXPECT_TRUE(UriReference::parse(ref)) << ref;
    EXPECT_EQ(split("//g"), (Parts{none, none, "g", none, "", none, none}));
    EXPECT_EQ(split("g;x?y#s"), (Parts{none, none, none, none, "g;x", "y", "s"}));
    EXPECT_EQ(split("zoom.us/j/1?pwd=a"), (Parts{none, none, none, none, "zoom.us/j/1", "pwd=a", none}));
}

TEST(UriReference, RejectsWhatTheGrammarForbids) {
    for (const char* bad : {
             "http://a b/",             // space
             "http://ex%zample.com/",   // broken escape
             "http://example.com/%4",   // truncated escape
             "http://[::1/",            // unclosed literal
             "http://[::1]x/",          // junk after the literal
             "http://[1:2:3:4:5:6:7:8:9]/",
             "http://[example.com]/",
             "http://host:80a/",        // port is digits only
             "http://u@v@w/",           // "@" cannot appear in a host
             "1http://x/",              // a scheme starts with a letter
             ":no-scheme",              // ":" in a relative path's first segment
             "a:b/c:d?e#f#g",           // "#" inside the fragment
             "http://zoom.us/j/é",      // not ASCII
             "http://exa\\mple.com/",   // backslash
             "http://example.com/<x>",
         })
        EXPECT_FALSE(UriReference::parse(bad)) << bad;
}

TEST(Uri, IPAddressGrammar) {
    for (const char* ok : {"::", "::1", "1::", "2001:db8::7", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::", "::1:2:3:4:5:6:7",
                           "::ffff:192.0.2.128", "1:2:3:4:5:6:1.2.3.4", "FEDC:BA98::3210"})
        EXPECT_TRUE(Uri::isIPv6Address(ok)) << ok;
    for (const char* bad : {"", ":", ":::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1::2::3", "12345::", "g::",
                            "1:2:3:4:5:6:7:1.2.3.4", "1.2.3.4::", "::1.2.3", "::256.1.1.1", "1:", ":1"})
        EXPECT_FALSE(Uri::isIPv6Address(bad)) << bad;
    for (const char* ok : {"0.0.0.0", "192.0.2.16", "255.255.255.255"}) EXPECT_TRUE(Uri::isIPv4Address(ok)) << ok;
    for (const char* bad : {"256.1.1.1", "01.1.1.1", "1.1.1", "1.1.1.1.1", "1..1.1", "a.b.c.d", ""})
        EXPECT_FALSE(Uri::isIPv4Address(bad)) << bad;
}

TEST(Uri, PercentDecoding) {
    EXPECT_EQ(Uri::percentDecoded("%7Aoom%2eus"), "zoom.us");
    EXPECT_EQ(Uri::percentDecoded("100%"), "100%");
    EXPECT_EQ(Uri::percentDecoded("%zz%4"), "%zz%4");
    EXPECT_EQ(Uri::percentDecoded("%C3%A9"), "\xC3\xA9");
}
