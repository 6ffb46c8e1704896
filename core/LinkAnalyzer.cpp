#include "core/LinkAnalyzer.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/Lookalike.hpp"
#include "core/ThreatIntel.hpp"
#include "core/Uri.hpp"

namespace korvane::LinkAnalyzer {

// ---------------------------------------------------------------------------------------------
// Tables. Domains are the services' own published domains, in lower case.

const std::vector<Brand>& brands() {
    static const std::vector<Brand> table = {
        {"Zoom",
         {"zoom.us", "zoom.com", "zoomgov.com", "zoom.nl", "zoom.es", "zoom.de"},
         {"zoom"}, "zoom", true},
        {"Microsoft Teams",
         {"microsoft.com", "live.com", "office.com", "office365.com", "microsoftonline.com", "sharepoint.com",
          "outlook.com", "skype.com", "teams.cloud.microsoft", "cloud.microsoft"},
         {"teams", "msteams", "microsoft", "office365", "skype"}, "microsoft", true},
        {"Google Meet",
         {"google.com", "meet.google.com", "g.co", "goo.gl"},
         {"googlemeet", "google-meet", "gmeet", "google"}, "google", true},
        {"Webex", {"webex.com", "cisco.com"}, {"webex"}, "webex", true},
        {"Calendly", {"calendly.com"}, {"calendly"}, "calendly", true},
        {"GoTo Meeting", {"gotomeeting.com", "goto.com", "gotomeet.me"}, {"gotomeeting"}, "gotomeeting", true},
        {"Whereby", {"whereby.com"}, {"whereby"}, "whereby", true},
        {"Jitsi", {"meet.jit.si"}, {"jitsi"}, "jitsi", true},
        {"Cal.com", {"cal.com"}, {}, "calcom", true},
        {"Discord", {"discord.com", "discord.gg", "discordapp.com"}, {"discord"}, "discord", false},
        {"Slack", {"slack.com"}, {"slack"}, "slack", false},
        {"LinkedIn", {"linkedin.com", "lnkd.in"}, {"linkedin"}, "linkedin", false},
        {"Telegram", {"telegram.org", "t.me", "telegram.me"}, {"telegram"}, "telegram", false},
    };
    return table;
}

const NameSet& knownUnrelated() {
    static const NameSet set = {
        "zoominfo.com",           // business-data company
        "zoomcar.com",            // car rental
        "meetup.com",             // meet-up organising
        "googleusercontent.com",  // Google: user content
        "googleapis.com",         // Google: APIs
        "googlevideo.com",        // Google: video delivery
        "googlesyndication.com",  // Google: ad syndication
        "slackb.com",             // Slack: beacons
        "discordstatus.com",      // Discord: status page
    };
    return set;
}

const NameSet& shorteners() {
    static const NameSet set = {
        "bit.ly",       // Bitly
        "tinyurl.com",  // TinyURL
        "t.co",         // X (Twitter)
        "cutt.ly",      // Cuttly
        "rebrand.ly",   // Rebrandly
        "shorturl.at",  // ShortURL
        "ow.ly",        // Hootsuite
        "linktr.ee",    // Linktree
        "is.gd",        // is.gd
        "rb.gy",        // Rebrandly's free shortener
        "tiny.cc",      // tiny.cc
        "bl.ink",       // BL.INK
        "lnk.bio",      // Lnk.Bio (link in bio)
    };
    return set;
}

const NameSet& cheapTLDs() {
    static const NameSet set = {"xyz",  "top",     "click", "icu",  "cyou",   "sbs",   "cfd",     "rest",
                                "quest", "buzz",   "monster", "lol", "online", "site", "website", "space",
                                "pro",  "app",     "live",  "tech", "ink",    "fun"};
    return set;
}

const NameSet& partialMatchTokens() {
    static const NameSet set = {"zoom",     "msteams",     "microsoft", "googlemeet", "google-meet",
                                "gmeet",    "webex",       "calendly",  "gotomeeting", "whereby",
                                "discord",  "linkedin",    "telegram",  "office365"};
    return set;
}

const Rx::Regex& urlRegex() {
    static const Rx::Regex regex = Rx::make(R"(\b(?:https?://|www\.)[^\s"'<>`()\[\]{}|\\^]+)", true);
    return regex;
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

// Pieces of text between separators, empty pieces dropped.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    auto isSeparator = [separators](char c) {
        for (char s : separators)
            if (c == s) return true;
        return false;
    };
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        if (i > start) pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return pieces;
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += '.';
        out.append(parts[i]);
    }
    return out;
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isUnreservedASCII(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The host a browser contacts for a registered name: "%XX" escapes decoded when they stand for
// letters, digits, "-", ".", "_", "~" or the bytes of international characters; otherwise the
// name is kept as written.
std::string decodedHost(std::string_view raw) {
    if (raw.find('%') == std::string_view::npos) return std::string(raw);
    std::string decoded = Uri::percentDecoded(raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') continue;
        const std::string one = Uri::percentDecoded(raw.substr(i, 3));
        const auto byte = static_cast<unsigned char>(one[0]);
        if (byte < 0x80 && !isUnreservedASCII(byte)) return std::string(raw);
    }
    return Text::isValidUTF8(decoded) ? decoded : std::string(raw);
}

// True when the first "://" comes before any "/", "?" or "#": only then can it end the link's own
// scheme. A "://" further on sits in a path, query or fragment ("evil.example/?next=https://…")
// and must not be taken for the start of the host.
bool hasLeadingSchemeSeparator(std::string_view text) {
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) return false;
    const std::size_t pathStart = text.find_first_of("/?#");
    return separator <= pathStart;
}

// The link as a browser reads it: trimmed, and "https://" in front when it has no scheme of its
// own. The host and the user-name trick are both read from this form, so a link pasted without a
// scheme cannot hide its real host behind an "@".
std::string asBrowserReads(std::string_view link) {
    std::string text(Text::trimmed(link));
    if (!hasLeadingSchemeSeparator(text)) text.insert(0, "https://");
    return text;
}

// Path of the link for word and ending checks: the decoded path component when the link parses,
// else the whole link; lower case either way, without surrounding white space (a pasted link
// often ends in a line break, which must not hide its ending).
std::string pathForMatching(std::string_view lowerLink) {
    const std::string_view text = Text::trimmed(lowerLink);
    if (auto uri = UriReference::parse(text)) return Text::lowercased(Text::validUTF8(Uri::percentDecoded(uri->path)));
    return std::string(text);
}

constexpr std::string_view kMeetingPlatformDetail =
    "Fake recruiters send links to look-alike video call sites that then ask you to install an app or paste a "
    "fix. Real interviews run on Zoom, Teams or Google Meet.";

// Skeletons of the canonical names, folded once.
const std::vector<std::string>& canonicalSkeletons() {
    static const std::vector<std::string> skeletons = [] {
        std::vector<std::string> out;
        for (const Brand& brand : brands()) out.push_back(Text::skeleton(brand.canonical));
        return out;
    }();
    return skeletons;
}

// A brand token with its form without hyphens, prepared once.
struct Token {
    const Brand* brand;
    std::string_view token;
    std::string bare;
    std::size_t bareLength;  // in characters
    bool isPartial;
};

// Every brand's tokens, in the order they are tried.
const std::vector<Token>& tokens() {
    static const std::vector<Token> list = [] {
        std::vector<Token> out;
        for (const Brand& brand : brands())
            for (std::string_view token : brand.tokens) {
                std::string bare;
                for (char c : token)
                    if (c != '-') bare += c;
                const std::size_t length = Text::length(bare);
                out.push_back({&brand, token, std::move(bare), length, partialMatchTokens().contains(token)});
            }
        return out;
    }();
    return list;
}

// Step 10: the first brand token the host claims; nothing when none.
const Brand* impersonatedBrand(std::string_view host, std::string_view registrableName) {
    const auto labels = split(host, ".-");
    for (const Token& t : tokens()) {
        const std::string_view bare = t.bare;
        if (t.isPartial && registrableName.find(bare) != std::string_view::npos) return t.brand;
        for (std::string_view label : labels) {
            if (label == t.token || label == bare) return t.brand;
            if (t.isPartial && label.size() > bare.size() && (label.starts_with(bare) || label.ends_with(bare)) &&
                Text::length(label) > t.bareLength)
                return t.brand;
        }
    }
    return nullptr;
}

// The first brand whose canonical name one of the candidates is spelled to look like.
const Brand* lookalikeOf(std::vector<Lookalike::Candidate>& candidates) {
    const auto& all = brands();
    const auto& canonicalFolds = canonicalSkeletons();
    for (std::size_t b = 0; b < all.size(); ++b) {
        const Brand& brand = all[b];
        const std::size_t canonicalLength = Text::length(brand.canonical);
        if (canonicalLength < 4) continue;
        for (Lookalike::Candidate& candidate : candidates) {
            if (candidate.text() == brand.canonical) continue;
            if (candidate.hasSkeleton(canonicalFolds[b])) return &brand;
            if (canonicalLength >= 6 && candidate.isOneEditFrom(brand.canonical)) return &brand;
        }
    }
    return nullptr;
}

// Step 11: the registrable name and its pieces between hyphens first; then every other label of
// the host, split at "." and "-", so that "meet.googie.example" is read as the look-alike it is.
const Brand* lookalikeBrand(std::string_view host, std::string_view registrableName) {
    std::vector<Lookalike::Candidate> candidates{Lookalike::Candidate(registrableName)};
    for (std::string_view piece : split(registrableName, "-")) candidates.emplace_back(piece);
    if (const Brand* brand = lookalikeOf(candidates)) return brand;

    std::unordered_set<std::string_view> tried;
    for (const Lookalike::Candidate& c : candidates) tried.insert(c.text());
    std::vector<Lookalike::Candidate> labels;
    for (std::string_view label : split(host, ".-"))
        if (tried.insert(label).second) labels.emplace_back(label);
    return lookalikeOf(labels);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fixed helpers

bool isIPAddress(std::string_view host) {
    static const Rx::Regex ipv4 = Rx::make("^\\d{1,3}(\\.\\d{1,3}){3}$");
    if (host.find(':') != std::string_view::npos) return true;
    // Twelve digits of at most four bytes each and three dots; any other ASCII character rules
    // the pattern out before the text is converted for it.
    if (host.size() > 51) return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) < 0x80 && c != '.' && (c < '0' || c > '9')) return false;
    return Rx::test(ipv4, host);
}

std::string registrableDomain(std::string_view host) {
    const auto labels = split(host, ".");
    if (labels.size() < 2 || isIPAddress(host)) return std::string(host);
    const std::size_t n = labels.size();
    if (n >= 3 && Text::length(labels[n - 1]) == 2 &&
        std::find(std::begin(secondLevelLabels), std::end(secondLevelLabels), labels[n - 2]) !=
            std::end(secondLevelLabels))
        return join(labels, n - 3);
    return join(labels, n - 2);
}

std::string registrableName(std::string_view registrable) {
    const auto labels = split(registrable, ".");
    return Text::lowercased(labels.empty() ? registrable : labels.front());
}

bool isGoogleCountryDomain(const Brand& brand, std::string_view registrable) {
    static const Rx::Regex country = Rx::make(R"(^(com|[a-z]{2}|co\.[a-z]{2}|com\.[a-z]{2})$)");
    if (brand.canonical != "google") return false;
    const auto pieces = split(registrable, ".");
    if (pieces.size() < 2 || pieces.front() != "google") return false;
    return Rx::test(country, join(pieces, 1));
}

std::string hostOf(std::string_view link) {
    const std::string text = asBrowserReads(link);

    if (auto uri = UriReference::parse(text); uri && uri->host && !uri->host->empty()) {
        std::string host = Text::lowercased(uri->hostIsIPLiteral ? std::string(*uri->host) : decodedHost(*uri->host));
        const std::size_t first = host.find_first_not_of('.');
        if (first == std::string::npos) return {};
        return host.substr(first, host.find_last_not_of('.') - first + 1);
    }

    // Not a well-formed URI: read the authority by hand. It ends at the first "/", "\" (a path
    // separator to browsers), "?" or "#"; a user name ends at its last "@"; a port starts at ":".
    std::string_view rest = std::string_view(text).substr(text.find("://") + 3);
    rest = rest.substr(0, rest.find_first_of("/\\?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    return Text::lowercased(rest.substr(0, rest.find(':')));
}

// ---------------------------------------------------------------------------------------------
// Analysis

LinkVerdict analyze(std::string_view link) {
    LinkVerdict verdict;
    verdict.url = std::string(link);
    Assessment& assessment = verdict.assessment;

    const std::string host = hostOf(link);
    const std::string registrable = registrableDomain(host);
    const std::string name = registrableName(registrable);
    const auto registrablePieces = split(registrable, ".");
    const std::string_view lastLabel = registrablePieces.empty() ? std::string_view() : registrablePieces.back();
    verdict.host = host;
    verdict.registrableDomain = registrable;

    const Brand* official = nullptr;
    for (const Brand& brand : brands()) {
        if (brand.domains.contains(registrable) || brand.domains.contains(host) ||
            isGoogleCountryDomain(brand, registrable)) {
            official = &brand;
            break;
        }
    }
    std::optional<std::string> brandName;
    bool meetingRelated = false;
    if (official) {
        brandName = std::string(official->name);
        meetingRelated = official->isMeeting;
    }

    if (host.empty()) {
        assessment.add(Signal(Severity::caution, "Link could not be read", "The address is malformed."));
        return verdict;
    }

    // Disguised characters, in the authority as written or in the host.
    const std::string lowerLink = Text::lowercased(link);
    std::string_view authority;
    for (std::string_view piece : split(lowerLink, "/")) {
        if (piece.back() != ':') {
            authority = piece;
            break;
        }
    }
    if (Text::contains(authority, "xn--") || Text::contains(host, "xn--") || !isASCII(host)) {
        assessment.add(Signal(Severity::danger, "Uses disguised characters in the address",
                              "The domain contains international characters that can look identical to normal "
                              "letters (" + host + ")."));
    }

    const ThreatIntel::DomainMatch listed = ThreatIntel::shared().domainMatch(host, registrable);
    if (listed.hit) {
        if (!official) brandName = listed.brand;
        std::string detail = registrable + " is on the Korvane threat list";
        if (listed.brand) detail += " (imitates " + *listed.brand + ")";
        detail += ". Do not open it.";
        assessment.add(Signal(Severity::danger, "Known scam domain", detail));
        meetingRelated = true;
    }
    const bool brandFromList = listed.hit && listed.brand && !official;

    if (isIPAddress(host)) {
        assessment.add(Signal(Severity::caution, "Points to a raw IP address",
                              "Real meeting and company links use a domain name, not " + host + "."));
    }

    const std::string readLink = asBrowserReads(link);
    if (const std::size_t at = readLink.find('@'); at != std::string::npos) {
        const std::size_t scheme = readLink.find("://");
        if (scheme != std::string::npos && scheme < at &&
            std::string_view(readLink).substr(scheme + 3, at - (scheme + 3)).find('/') == std::string_view::npos) {
            assessment.add(Signal(Severity::danger, "Hides the real destination",
                                  "Everything before the @ is ignored by the browser. The real site is " + host + "."));
        }
    }

    if (shorteners().contains(registrable) || shorteners().contains(host)) {
        assessment.add(Signal(Severity::caution, "Short link hides the real destination",
                              "Ask for the full meeting link, or open the short link in a preview service first."));
    }

    std::optional<std::string> path;  // computed on first use
    auto linkPath = [&]() -> const std::string& {
        if (!path) path = pathForMatching(lowerLink);
        return *path;
    };

    if (!official && !knownUnrelated().contains(registrable)) {
        bool checkExtension = true;
        if (const Brand* claimed = impersonatedBrand(host, name)) {
            std::vector<std::string_view> domains(claimed->domains.begin(), claimed->domains.end());
            std::sort(domains.begin(), domains.end());
            std::string shown;
            for (std::size_t i = 0; i < std::min<std::size_t>(3, domains.size()); ++i) {
                if (i > 0) shown += ", ";
                shown += domains[i];
            }
            assessment.add(Signal(Severity::danger, "Pretends to be " + std::string(claimed->name),
                                  std::string(claimed->name) + " never uses " + registrable +
                                      ". Official domains: " + shown + "."));
            brandName = std::string(claimed->name);
            if (claimed->isMeeting) meetingRelated = true;
        } else if (!brandFromList) {
            if (const Brand* imitated = lookalikeBrand(host, name)) {
                assessment.add(Signal(Severity::danger, "Lookalike of " + std::string(imitated->name),
                                      registrable + " is spelled to look like " + std::string(imitated->canonical) +
                                          ". This is a classic phishing trick."));
                brandName = std::string(imitated->name);
                if (imitated->isMeeting) meetingRelated = true;
            }
        }

        const bool meetingWord =
            std::any_of(std::begin(meetingNameWords), std::end(meetingNameWords),
                        [&](std::string_view word) { return Text::contains(name, word); }) ||
            std::any_of(std::begin(meetingPathWords), std::end(meetingPathWords),
                        [&](std::string_view word) { return Text::contains(linkPath(), word); });
        if (meetingWord) {
            assessment.add(Signal(brandName ? Severity::danger : Severity::caution, "Unknown meeting platform",
                                  std::string(kMeetingPlatformDetail)));
            meetingRelated = true;
        } else if (!meetingRelated && !brandName) {
            checkExtension = false;
        }

        if (checkExtension && cheapTLDs().contains(lastLabel)) {
            assessment.add(Signal(Severity::caution, "Uses a cheap domain extension",
                                  "." + std::string(lastLabel) +
                                      " domains cost almost nothing and are common in scam campaigns."));
        }
    }

    if (meetingRelated || brandName) {
        for (std::string_view ending : downloadEndings) {
            if (Text::endsWith(linkPath(), ending)) {
                assessment.add(Signal(official ? Severity::caution : Severity::danger,
                                      "Link downloads a file (" + std::string(ending) + ")",
                                      "A meeting link should open a page, not download software."));
                break;
            }
        }
    }

    if (official) {
        if (assessment.warnings().empty()) {
            assessment.add(Signal(Severity::info, "Official " + std::string(official->name) + " domain", host));
            verdict.isVerifiedOfficial = official->isMeeting;
        }
    }

    verdict.isMeetingRelated = meetingRelated;
    verdict.brand = brandName;
    return verdict;
}

// ---------------------------------------------------------------------------------------------
// Extraction

std::vector<std::string> extractURLs(std::string_view text, std::size_t limit) {
    std::vector<std::string> found;
    if (limit == 0) return found;
    constexpr std::string_view kTrimmed = ".,;:!?'\"";
    for (const std::string& match : Rx::matches(urlRegex(), text)) {
        std::string_view link = match;
        const std::size_t first = link.find_first_not_of(kTrimmed);
        if (first == std::string_view::npos) continue;
        link = link.substr(first, link.find_last_not_of(kTrimmed) - first + 1);
        std::string cleaned;
        if (link.size() >= 4 && Text::lowercased(link.substr(0, 4)) == "www.") cleaned = "https://";
        cleaned.append(link);
        if (std::find(found.begin(), found.end(), cleaned) != found.end()) continue;
        found.push_back(std::move(cleaned));
        if (found.size() >= limit) break;
    }
    return found;
}

}  // namespace korvane::LinkAnalyzer
