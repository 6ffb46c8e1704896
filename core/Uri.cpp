#include "core/Uri.hpp"

#include <cstddef>

namespace korvane {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=': return true;
        default: return false;
    }
}

// Checks that every character is allowed by `allowed` or is a well-formed "%XX" escape.
template <typename Allowed>
bool consistsOf(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text[0])) return false;
    for (char c : text)
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

bool isIPvFuture(std::string_view text) {
    // "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
    if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
    std::size_t i = 1;
    while (i < text.size() && isHexDigit(text[i])) ++i;
    if (i == 1 || i >= text.size() || text[i] != '.') return false;
    std::string_view rest = text.substr(i + 1);
    if (rest.empty()) return false;
    for (char c : rest)
        if (!(isUnreserved(c) || isSubDelim(c) || c == ':')) return false;
    return true;
}

bool isH16(std::string_view group) {
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
        if (!isHexDigit(c)) return false;
    return true;
}

// Counts the 16-bit groups of a ":"-separated run of h16, whose last group may be an IPv4
// address (two groups) when mayEndInIPv4 holds; nothing when the run is malformed.
std::optional<int> groupCount(std::string_view run, bool mayEndInIPv4) {
    if (run.empty()) return 0;
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = run.find(':', start);
        const std::string_view group = run.substr(start, colon == std::string_view::npos ? run.npos : colon - start);
        if (colon == std::string_view::npos) {
            if (isH16(group)) return count + 1;
            if (mayEndInIPv4 && Uri::isIPv4Address(group)) return count + 2;
            return std::nullopt;
        }
        if (!isH16(group)) return std::nullopt;
        ++count;
        start = colon + 1;
    }
}

}  // namespace

namespace Uri {

bool isIPv4Address(std::string_view text) {
    int octets = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t begin = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        const std::size_t digits = i - begin;
        if (digits == 0 || digits > 3) return false;
        if (digits > 1 && text[begin] == '0') return false;
        int value = 0;
        for (std::size_t k = begin; k < i; ++k) value = value * 10 + (text[k] - '0');
        if (value > 255) return false;
        ++octets;
        if (i == text.size()) return octets == 4;
        if (text[i] != '.' || octets == 4) return false;
        ++i;
    }
}

bool isIPv6Address(std::string_view text) {
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        auto count = groupCount(text, true);
        return count && *count == 8;
    }
    const std::string_view left = text.substr(0, gap);
    const std::string_view right = text.substr(gap + 2);
    if (right.find("::") != std::string_view::npos) return false;
    auto leftCount = groupCount(left, false);
    auto rightCount = groupCount(right, true);
    // "::" stands for at least one group of zeros.
    return leftCount && rightCount && *leftCount + *rightCount <= 7;
}

std::string percentDecoded(std::string_view text) {
    auto value = [](char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            out += static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace Uri

std::optional<UriReference> UriReference::parse(std::string_view text) {
    UriReference uri;
    std::string_view rest = text;

    // Scheme: a ":" before any "/", "?" or "#". Without a valid scheme, such a ":" would sit in the
    // first segment of a relative path, which the grammar forbids.
    const std::size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && rest[colon] == ':') {
        if (!isScheme(rest.substr(0, colon))) return std::nullopt;
        uri.scheme = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }

    // Fragment and query come off the end first: "#" ends everything before it, "?" the path.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        uri.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
        auto fragmentChar = [](char c) { return isPathChar(c) || c == '/' || c == '?'; };
        if (!consistsOf(*uri.fragment, fragmentChar)) return std::nullopt;
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        uri.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
        auto queryChar = [](char c) { return isPathChar(c) || c == '/' || c == '?'; };
        if (!consistsOf(*uri.query, queryChar)) return std::nullopt;
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

        if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
            uri.userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            auto userInfoChar = [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; };
            if (!consistsOf(*uri.userInfo, userInfoChar)) return std::nullopt;
        }

        std::string_view afterHost;
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view literal = authority.substr(1, close - 1);
            if (!Uri::isIPv6Address(literal) && !isIPvFuture(literal)) return std::nullopt;
            uri.host = literal;
            uri.hostIsIPLiteral = true;
            afterHost = authority.substr(close + 1);
        } else {
            const std::size_t portColon = authority.find(':');
            uri.host = authority.substr(0, portColon);
            afterHost = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
            auto regNameChar = [](char c) { return isUnreserved(c) || isSubDelim(c); };
            if (!consistsOf(*uri.host, regNameChar)) return std::nullopt;
        }
        if (!afterHost.empty()) {
            if (afterHost.front() != ':') return std::nullopt;
            uri.port = afterHost.substr(1);
            for (char c : *uri.port)
                if (!isDigit(c)) return std::nullopt;
        }
    }

    uri.path = rest;
    auto pathChar = [](char c) { return isPathChar(c) || c == '/'; };
    if (!consistsOf(uri.path, pathChar)) return std::nullopt;
    return uri;
}

}  // namespace korvane
