#include "core/SuspiciousProcess.hpp"

#include <cstddef>

#include "core/Core.hpp"

namespace korvane::SuspiciousProcess {

namespace {

// Unusual locations and tools, without the download-piped-into-a-shell part; every alternative is
// a fixed text or a single bounded run, so a search is linear.
const Rx::Regex& unusualWithoutPipe() {
    static const Rx::Regex rx = Rx::make(
        R"((/tmp/|/var/folders/|/Library/Caches/|/Users/Shared/|/\.[A-Za-z0-9_-]+/|osascript|base64 -[dD]|com\.apple\.verified|trustd/|nohup ))",
        true);
    return rx;
}

const Rx::Regex& usualPlaces() {
    static const Rx::Regex rx = Rx::make(
        R"((/System/|/usr/libexec/|/usr/sbin/|/Applications/Xcode|/Library/Apple/|com\.apple\.(?!verified)|\.pyenv|\.nvm|\.cargo|\.rustup|\.vscode|\.cursor|\.local/share|\.claude|\.npm))",
        true);
    return rx;
}

const Rx::Regex& unusualAsWritten() {
    static const Rx::Regex rx = Rx::make(
        R"((/tmp/|/var/folders/|/Library/Caches/|/Users/Shared/|/\.[A-Za-z0-9_-]+/|osascript|curl .*\|.*sh|base64 -[dD]|com\.apple\.verified|trustd/|nohup ))",
        true);
    return rx;
}

// Bytes of a line terminator starting at i (what "." does not match): LF, VT, FF, CR, U+0085,
// U+2028, U+2029; 0 when none starts there. A lead byte never continues another sequence, so the
// byte forms are found wherever the text decodes to these characters.
std::size_t terminatorAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
        return 3;
    return 0;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool curlAt(std::string_view s, std::size_t i) {
    static constexpr std::string_view kCurl = "curl ";
    if (s.size() - i < kCurl.size()) return false;
    for (std::size_t k = 0; k < kCurl.size(); ++k)
        if (lowerAscii(s[i + k]) != kCurl[k]) return false;
    return true;
}

// Length of an "s" at i: s, S, or the long s U+017F, which folds to s; 0 otherwise. No other
// character folds to c, u, r, l, h, space or "|".
std::size_t sAt(std::string_view s, std::size_t i) {
    if (s[i] == 's' || s[i] == 'S') return 1;
    if (static_cast<unsigned char>(s[i]) == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF)
        return 2;
    return 0;
}

}  // namespace

bool detail::downloadPipedToShell(std::string_view line) {
    // One pass per line segment: find the first "curl ", then the first "|" after it, then any
    // "sh" after that; a terminator starts the search over.
    enum class Want { curl, pipe, sh } want = Want::curl;
    std::size_t i = 0;
    while (i < line.size()) {
        if (const std::size_t t = terminatorAt(line, i)) {
            want = Want::curl;
            i += t;
            continue;
        }
        switch (want) {
        case Want::curl:
            if (curlAt(line, i)) {
                want = Want::pipe;
                i += 5;
                continue;
            }
            break;
        case Want::pipe:
            if (line[i] == '|') want = Want::sh;
            break;
        case Want::sh:
            if (const std::size_t n = sAt(line, i); n && i + n < line.size() && lowerAscii(line[i + n]) == 'h')
                return true;
            break;
        }
        ++i;
    }
    return false;
}

bool detail::testByPatterns(std::string_view line) {
    const Rx::Subject subject(line);
    return Rx::test(unusualAsWritten(), subject) && !Rx::test(usualPlaces(), subject);
}

bool test(std::string_view line) {
    const Rx::Subject subject(line);
    if (!Rx::test(unusualWithoutPipe(), subject) && !detail::downloadPipedToShell(line)) return false;
    return !Rx::test(usualPlaces(), subject);
}

}  // namespace korvane::SuspiciousProcess
