// Grades one web link: fake meeting invitations, listed scam domains, hidden destinations,
// look-alike brand names, cheap extensions and download links.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

struct Brand {
    std::string_view name;
    std::vector<std::string_view> domains;
    std::vector<std::string_view> tokens;
    std::string_view canonical;
    bool isMeeting;
};

const std::vector<Brand>& brands();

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
