// A strict splitter for URI references (RFC 3986): scheme, authority (user information, host,
// port), path, query and fragment, each checked against the RFC's grammar. Only ASCII is accepted
// (an internationalised link does not parse and callers fall back to their own reading); nothing
// is decoded while splitting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct UriReference {
    // All views point into the text given to parse(), which must outlive them.
    std::optional<std::string_view> scheme;    // without the ":"
    std::optional<std::string_view> userInfo;  // without the "@"; only with an authority
    std::optional<std::string_view> host;      // present exactly when there is an authority
    bool hostIsIPLiteral = false;              // host was written in square brackets (removed)
    std::optional<std::string_view> port;      // digits after the host's ":" (may be empty)
    std::string_view path;
    std::optional<std::string_view> query;     // without the "?"
    std::optional<std::string_view> fragment;  // without the "#"

    // A URI or a relative reference; nothing when the text breaks the grammar anywhere.
    static std::optional<UriReference> parse(std::string_view text);
};

namespace Uri {
bool isIPv6Address(std::string_view text);
bool isIPv4Address(std::string_view text);  // dotted decimal, octets 0-255 without leading zeros
// Every "%XX" replaced by its octet; anything else (including a stray "%") is kept as it is.
std::string percentDecoded(std::string_view text);
}  // namespace Uri

}  // namespace korvane
