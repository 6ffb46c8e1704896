// Grades one web link: fake meeting invitations, listed scam domains, hidden destinations,
// look-alike brand names, cheap extensions and download links.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Core.hpp"

namespace korvane {

struct LinkVerdict {
    std::string url;                // the analysed text, unchanged
    std::string host;               // lower case; empty when none was found
    std::string registrableDomain;  // of host
    Assessment assessment;
    bool isMeetingRelated = false;
    bool isVerifiedOfficial = false;
    std::optional<std::string> brand;

    Severity severity() const { return assessment.severity(); }
};

namespace LinkAnalyzer {

using NameSet = std::unordered_set<std::string_view>;

struct Brand {
    std::string_view name;
    NameSet domains;  // official registrable domains and hosts
    std::vector<std::string_view> tokens;
    std::string_view canonical;
    bool isMeeting;
};

// The platforms whose links are known, in the order they are tried.
const std::vector<Brand>& brands();
// Registrable domains that carry a brand word without being the brand, or are its infrastructure.
const NameSet& knownUnrelated();
// Public link-shortening and link-in-bio services.
const NameSet& shorteners();
// Last labels of domain extensions that cost almost nothing.
const NameSet& cheapTLDs();
// Brand tokens that also count when found inside a longer host label.
const NameSet& partialMatchTokens();

// Second-to-last labels of multi-part public suffixes ("example.co.uk").
inline constexpr std::string_view secondLevelLabels[] = {"co", "com", "org", "net", "gov", "ac",
                                                         "edu", "ltd", "plc", "gob", "nom"};
// Words that make a registrable name look like a meeting site.
inline constexpr std::string_view meetingNameWords[] = {"meet",     "meeting", "interview", "conference", "videocall",
                                                        "webinar",  "huddle",  "videochat", "callroom",   "onlinecall"};
// Words that make a path look like a meeting invitation.
inline constexpr std::string_view meetingPathWords[] = {"interview", "meeting", "videocall", "callroom", "join-call"};
// Path endings of links that download software, most specific first.
inline constexpr std::string_view downloadEndings[] = {".dmg", ".pkg", ".app.zip", ".command", ".sh", ".scpt", ".zip"};

// Web links in free text (case-insensitive).
const Rx::Regex& urlRegex();

LinkVerdict analyze(std::string_view link);
// Links found in free text, cleaned of surrounding punctuation, without repeats, at most limit.
std::vector<std::string> extractURLs(std::string_view text, std::size_t limit);
// The registrable domain of a host name ("a.b.example.co.uk" -> "example.co.uk").
std::string registrableDomain(std::string_view host);

// Helpers with fixed behaviour, public for the command analyzer, the download analyzer and tests.
std::string hostOf(std::string_view link);
std::string registrableName(std::string_view registrable);
bool isIPAddress(std::string_view host);
bool isGoogleCountryDomain(const Brand& brand, std::string_view registrable);

}  // namespace LinkAnalyzer
}  // namespace korvane
