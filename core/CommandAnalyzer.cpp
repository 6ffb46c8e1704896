#include "core/CommandAnalyzer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/LinkAnalyzer.hpp"
#include "core/PatternScan.hpp"
#include "core/ThreatIntel.hpp"

namespace korvane::CommandAnalyzer {

namespace {

constexpr std::string_view kRunsScriptTitle = "Downloads a script and runs it immediately";
constexpr std::string_view kRunsScriptDetail =
    "Text from the internet is sent straight into a shell and runs with your permissions. "
    "This is how most Mac infostealers get installed.";
constexpr std::string_view kLaunchTitle = "Downloads and launches software";
constexpr std::string_view kLaunchDetail =
    "The command fetches a file from the internet and opens or runs it. Legitimate apps do not install this way.";

// Pieces shared by several rules, written once. Possessive runs and atomic groups keep each
// piece to one pass over the words it reads.
//
// A decoder of hidden text: base64 with its decode option, or xxd turning hexadecimal back into
// bytes (an option word holding "r": -r, -rp, -p -r, -r -ps).
#define KV_BASE64_DECODE R"(\bbase64\s+(-d|-D|--decode)\b)"
#define KV_XXD_DECODE R"(\bxxd(?:\s++-[a-qs-z]++\b)*+\s++-[a-qs-z]*+r)"
#define KV_DECODE "(?:" KV_BASE64_DECODE "|" KV_XXD_DECODE ")"
// The program at the far end of a pipe, after any words that only set it up: assignments,
// sudo, env and their kin with their options (and the values of sudo's -u, -g …), each possibly
// written with its path; then a shell, or a script interpreter that reads its program from the
// pipe (nothing after it, or "-", before the end of the command).
#define KV_PIPED_WORD \
    R"((?>[a-z_][a-z0-9_]*+=[^\s;&|)]*+|(?:[\w.~-]*+/)*+(?:sudo|doas|env|command|exec|nohup|time)\b)" \
    R"(|(?-i:-[ugCDprtTU])\s++[^\s;&|)-][^\s;&|)]*+|-[^\s;&|)]*+))"
#define KV_PIPED_PROGRAM                                                                                  \
    R"((?:[\w.~-]*+/)*+(?:(?:ba|z|da|k|c)?sh\b|(?:osascript|python[0-9.]*+|perl|ruby|node|php))" \
    R"((?=[ \t]*+(?:-(?![\w-])|[;&|)\n]|$))))"
#define KV_PIPED_INTO R"(\|\s*+(?:)" KV_PIPED_WORD R"(\s++)*+)" KV_PIPED_PROGRAM
// A shell's -c option (letters holding "c", maybe "--" after them) or eval, then a command
// substitution: what it produces runs as a command.
#define KV_RUNS_SUBSTITUTION \
    R"((?:\beval|\b(?:ba|z|da|k|c)?sh\s+-(?=[a-z]*c)[a-z]*+(?:\s+--)?)\s+["']?(?:\$\(|`))"
// source, "." or a shell reading a process substitution as its script.
#define KV_SOURCES_SUBSTITUTION R"((?:\b(?:source|(?:ba|z|da|k|c)?sh)|(?<![^\s;&|(])\.)\s+<\()"

struct RuleText {
    std::string_view pattern;
    Severity severity;
    bool remoteExec;
    bool needsShellContext;
    std::string_view title;
    std::string_view detail;
};

// Read top to bottom: tried in this order, every one of them, on every text.
// clang-format off
constexpr RuleText kRules[] = {
    {R"(\b(curl|wget)\b[^\n;&]*)" KV_PIPED_INTO,
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {R"((?:\beval|\b(?:ba|z|da|k|c)?sh\s+(-[a-z]*c[a-z]*)(?:\s+--)?)\s+["']?(?:\$\(|`)\s*(curl|wget)\b)",
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {KV_SOURCES_SUBSTITUTION R"(\s*(curl|wget)\b)",
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {KV_DECODE R"([^\n]*)" KV_PIPED_INTO "|(?:" KV_RUNS_SUBSTITUTION "|" KV_SOURCES_SUBSTITUTION R"()[^)`]*)" KV_DECODE,
     Severity::danger, false, false, "Decodes hidden code and runs it",
     "The real command is encoded so you cannot read what it does before it runs."},
    {R"(display\s+dialog[\s\S]{0,400}hidden\s+answer)",
     Severity::danger, false, false, "Shows a fake password prompt",
     "AppleScript draws a window that looks like macOS asking for your password. "
     "Real system prompts never come from a pasted command."},
    {R"(\bxattr\b[^\n]*com\.apple\.quarantine)",
     Severity::danger, false, false, "Removes the Gatekeeper safety check",
     "This strips the label macOS uses to check downloaded apps before they open."},
    {R"(\bspctl\s+--(master|global)-disable\b)",
     Severity::danger, false, false, "Turns off Gatekeeper",
     "This disables the macOS protection that blocks unsigned apps for your whole system."},
    {R"(/dev/tcp/)",
     Severity::danger, false, false, "Opens a hidden network connection",
     "This pattern is used for reverse shells that give an attacker remote control of your Mac."},
    {R"(\bsecurity\s+(dump-keychain|find-generic-password|find-internet-password|export)\b)",
     Severity::danger, false, false, "Reads passwords from your Keychain",
     "Your Keychain holds saved passwords, wallet app secrets and login tokens."},
    {R"(\bpython[0-9.]*\s+-c\b[^\n]*(urllib|requests|exec\s*\(|base64|socket))",
     Severity::danger, false, false, "Runs hidden Python code",
     "Inline Python that downloads or decodes code is a common infostealer loader."},
    {R"(\b(osascript|python[0-9.]*|perl|ruby|node)\b[^\n]*\b(curl|wget|urlopen|https?://))",
     Severity::danger, false, true, "Script fetches code from the internet",
     "A script that downloads more code is a loader. You cannot see what it will run."},
    {KV_DECODE,
     Severity::caution, false, true, "Decodes hidden text", "Encoded text hides what a command really does."},
    {R"(\bosascript\b)",
     Severity::caution, false, true, "Runs AppleScript",
     "AppleScript can control apps, read files and show fake system dialogs."},
    {R"(\bxattr\s+-[a-z]*[cd])",
     Severity::caution, false, true, "Removes file security labels",
     "Clearing extended attributes can remove the download warning macOS shows."},
    {R"(\bhdiutil\s+attach\b)",
     Severity::caution, false, true, "Mounts a disk image",
     "Recent campaigns use this to open malware disk images without you seeing it."},
    {R"(\blaunchctl\s+(load|bootstrap|submit)\b)",
     Severity::caution, false, true, "Installs a background service",
     "This makes something start automatically every time you log in."},
    {R"(\bchmod\s+(\+x|[0-7]*[1357])\b[^\n]*(/tmp/|/private/|/Users/Shared/|\$TMPDIR|/var/folders/))",
     Severity::caution, false, true, "Makes a temporary file executable",
     "Malware is usually dropped in a temporary folder and then made runnable."},
    {R"(\bnohup\b)",
     Severity::caution, false, true, "Keeps running after Terminal closes",
     "The command keeps working in the background even after you close the window."},
    {R"(\bkillall\s+(-[a-zA-Z0-9]+\s+)?Terminal\b)",
     Severity::caution, false, true, "Closes Terminal afterwards",
     "Malware often closes the window so you do not see what happened."},
    {R"(\beval\s+["']?\$\()",
     Severity::caution, false, true, "Evaluates generated code", "eval runs whatever text another command produces."},
    {R"((^|[\s;&|])sudo\s)",
     Severity::caution, false, true, "Asks for administrator rights", "Anything run with sudo can change your whole system."},
    {R"([A-Za-z0-9+/]{160,}={0,2})",
     Severity::caution, false, true, "Contains a long encoded blob",
     "Large encoded strings usually hide what a command really does."},
};
// clang-format on
static_assert(std::size(kRules) == 22);

using Scan = bool (*)(const Rx::Subject&);

// Rules whose patterns re-scan the rest of a line for every match of their first part, answered
// in one pass: the two parts are searched separately and the gap between them is checked by
// hand. Same answers as the patterns; the fuzz target holds them to that.
bool downloadPipedToShell(const Rx::Subject& text) {
    static const Rx::Regex download = Rx::make(R"(\b(curl|wget)\b)", true);
    static const Rx::Regex shell = Rx::make(KV_PIPED_INTO, true);
    return PatternScan::followedBy(text, download, shell, u"\n;&");
}

// The option group "-[a-z]*c[a-z]*" must take the whole run of letters (white space follows), so
// it is that run holding a "c": a look-ahead and a possessive run instead of two nested
// backtracking runs, which take quadratic time on one long run of letters.
bool shellOfDownloadSubstitution(const Rx::Subject& text) {
    static const Rx::Regex r = Rx::make(KV_RUNS_SUBSTITUTION R"(\s*(curl|wget)\b)", true);
    return Rx::test(r, text);
}

// Decoded text piped into a shell or interpreter, or decoded inside a substitution that eval, a
// shell's -c or source runs.
bool decodedAndRun(const Rx::Subject& text) {
    static const Rx::Regex decode = Rx::make(KV_DECODE, true);
    static const Rx::Regex shell = Rx::make(KV_PIPED_INTO, true);
    static const Rx::Regex runs = Rx::make("(?:" KV_RUNS_SUBSTITUTION "|" KV_SOURCES_SUBSTITUTION ")", true);
    return PatternScan::followedBy(text, decode, shell, u"\n") || PatternScan::followedBy(text, runs, decode, u")`");
}

bool passwordDialog(const Rx::Subject& text) {
    static const Rx::Regex dialog = Rx::make(R"(display\s+dialog)", true);
    static const Rx::Regex hidden = Rx::make(R"(hidden\s+answer)", true);
    return PatternScan::followedWithin(text, dialog, hidden, 400);
}

bool quarantineStripped(const Rx::Subject& text) {
    static const Rx::Regex xattr = Rx::make(R"(\bxattr\b)", true);
    static const Rx::Regex quarantine = Rx::make(R"(com\.apple\.quarantine)", true);
    return PatternScan::followedBy(text, xattr, quarantine, u"\n");
}

bool inlinePythonLoader(const Rx::Subject& text) {
    static const Rx::Regex inlinePython = Rx::make(R"(\bpython[0-9.]*\s+-c\b)", true);
    static const Rx::Regex loader = Rx::make(R"((urllib|requests|exec\s*\(|base64|socket))", true);
    return PatternScan::followedBy(text, inlinePython, loader, u"\n");
}

bool scriptFetches(const Rx::Subject& text) {
    static const Rx::Regex script = Rx::make(R"(\b(osascript|python[0-9.]*|perl|ruby|node)\b)", true);
    static const Rx::Regex fetch = Rx::make(R"(\b(curl|wget|urlopen|https?://))", true);
    return PatternScan::followedBy(text, script, fetch, u"\n");
}

bool temporaryMadeExecutable(const Rx::Subject& text) {
    static const Rx::Regex chmod = Rx::make(R"(\bchmod\s+(\+x|[0-7]*[1357])\b)", true);
    static const Rx::Regex temporary = Rx::make(R"((/tmp/|/private/|/Users/Shared/|\$TMPDIR|/var/folders/))", true);
    return PatternScan::followedBy(text, chmod, temporary, u"\n");
}

bool longEncodedBlob(const Rx::Subject& text) {
    static const PatternScan::CharacterClass base64(u"[A-Za-z0-9+/]", true);
    return base64.hasRun(text, 160);
}

// How each rule is answered, by rule index. `needs`: words (lower-case ASCII) the pattern cannot
// match without; each entry lists alternatives separated by spaces, and every entry must be
// present. A rule whose words are missing is answered without running anything. `scan`: a linear
// scan in place of a pattern that backtracks; nothing where the pattern is already linear.
struct Shortcut {
    std::array<std::string_view, 3> needs;
    Scan scan;
};

constexpr Shortcut kShortcuts[] = {
    {{"curl wget", "|"}, downloadPipedToShell},
    {{"$( `", "sh eval", "curl wget"}, shellOfDownloadSubstitution},
    {{"<(", "sh source .", "curl wget"}, nullptr},
    {{"base64 xxd"}, decodedAndRun},
    {{"dialog", "hidden"}, passwordDialog},
    {{"xattr", "com.apple.quarantine"}, quarantineStripped},
    {{"spctl"}, nullptr},
    {{"/dev/tcp/"}, nullptr},
    {{"security"}, nullptr},
    {{"python", "-c"}, inlinePythonLoader},
    {{"osascript python perl ruby node", "curl wget urlopen http"}, scriptFetches},
    {{"base64 xxd"}, nullptr},
    {{"osascript"}, nullptr},
    {{"xattr"}, nullptr},
    {{"hdiutil"}, nullptr},
    {{"launchctl"}, nullptr},
    {{"chmod"}, temporaryMadeExecutable},
    {{"nohup"}, nullptr},
    {{"killall", "terminal"}, nullptr},
    {{"eval", "$("}, nullptr},
    {{"sudo"}, nullptr},
    {{}, longEncodedBlob},
};
static_assert(std::size(kShortcuts) == std::size(kRules));

bool mayMatch(const Shortcut& shortcut, const PatternScan::Words& words) {
    for (std::string_view alternatives : shortcut.needs) {
        if (alternatives.empty()) continue;
        bool any = false;
        std::size_t start = 0;
        while (!any && start < alternatives.size()) {
            std::size_t space = alternatives.find(' ', start);
            if (space == std::string_view::npos) space = alternatives.size();
            any = words.mayContain(alternatives.substr(start, space - start));
            start = space + 1;
        }
        if (!any) return false;
    }
    return true;
}

// "(curl|wget)[^|\n]*\$\((echo|printf)[^)]*base64\s+(-d|-D|--decode)\s*\)" in two linear passes:
// first the substitutions that decode, then a downloader before one of them.
bool decodedInArgumentScan(const Rx::Subject& text) {
    static const Rx::Regex substitution = Rx::make(R"(\$\((echo|printf))", true);
    static const Rx::Regex decode = Rx::make(R"(base64\s+(-d|-D|--decode)\s*\))", true);
    static const Rx::Regex download = Rx::make("(curl|wget)", true);
    const auto decoding = PatternScan::startsFollowedBy(text, substitution, decode, u")");
    return !decoding.empty() && PatternScan::followedByAt(text, download, decoding, u"|\n");
}

// Decoding of any kind in the text: base64's decode option, or xxd turning hexadecimal back.
const Rx::Regex& decodingRegex() {
    static const Rx::Regex r = Rx::make(R"((?:base64\s+(-d|-D|--decode)|)" KV_XXD_DECODE ")", true);
    return r;
}

const Rx::Regex& decodedInArgumentRegex() {
    static const Rx::Regex r =
        Rx::make(R"((curl|wget)[^|\n]*\$\((echo|printf)[^)]*base64\s+(-d|-D|--decode)\s*\))", true);
    return r;
}

const Rx::Regex& decodedIntoDownloaderRegex() {
    static const Rx::Regex r = Rx::make(R"(base64\s+(-d|-D|--decode)\s*\)?\s*\|\s*(curl|wget))", true);
    return r;
}

// "base64\s+(-d|-D|--decode)\s*\)?\s*\|\s*(curl|wget)" tries every split of a run of white
// space between its two "\s*", quadratic in the run's length. White space can be neither ")" nor
// "|", so the run is taken whole at once (possessive) with the same answers, in one pass.
bool decodedIntoDownloaderScan(const Rx::Subject& text) {
    static const Rx::Regex r =
        Rx::make(R"(base64\s++(-d|-D|--decode)\s*+(?:\)\s*+)?\|\s*+(curl|wget))", true);
    return Rx::test(r, text);
}

// The download address itself is decoded at run time.
bool obfuscatedDownload(const Rx::Subject& text) {
    return decodedInArgumentScan(text) || decodedIntoDownloaderScan(text);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

// Lower-cased, every "https://" and then every "http://" removed.
std::vector<std::string> urlList(const Rx::Subject& text) {
    std::vector<std::string> urls;
    for (const std::string& match : Rx::matches(urlInCommandRegex(), text)) {
        std::string url = Text::replacingAll(Text::lowercased(match), "https://", "");
        urls.push_back(Text::replacingAll(url, "http://", ""));
    }
    return urls;
}

// The first non-empty piece between slashes of every URL, without repeats, sorted.
std::vector<std::string> hostList(const std::vector<std::string>& urls) {
    std::vector<std::string> hosts;
    for (const std::string& url : urls) {
        const std::size_t begin = url.find_first_not_of('/');
        if (begin == std::string::npos) continue;
        hosts.push_back(url.substr(begin, url.find('/', begin) - begin));
    }
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

// What the downloaders of a command fetch, read from the arguments of every curl and wget: each
// argument that is neither an option nor an option's value is an address the tool fetches. The
// URL pattern only sees addresses written with a scheme; these are the others.
struct DownloadTargets {
    std::vector<std::string> schemeless;  // addresses written without a scheme, lower-cased
    bool unreadable = false;              // an address that cannot be read here ($URL, $(…), ftp://…)
};

// The words of one simple command: split at blanks, quotes removed (a quoted part may hold blanks;
// a quote left open runs to the end).
std::vector<std::string> wordsOf(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : command) {
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Long options of curl and wget that take a value in the next word.
bool longOptionTakesValue(std::string_view option) {
    static const std::unordered_set<std::string_view> options = {
        "--output", "--output-dir", "--header", "--user-agent", "--data", "--data-raw", "--data-binary",
        "--data-urlencode", "--data-ascii", "--form", "--form-string", "--proto", "--proto-redir",
        "--proto-default", "--config", "--cookie", "--cookie-jar", "--retry", "--retry-delay", "--retry-max-time",
        "--max-time", "--connect-timeout", "--write-out", "--referer", "--user", "--proxy", "--proxy-user",
        "--request", "--dump-header", "--cacert", "--capath", "--cert", "--key", "--range", "--continue-at",
        "--upload-file", "--interface", "--resolve", "--connect-to", "--limit-rate", "--max-filesize",
        "--max-redirs", "--netrc-file", "--trace", "--trace-ascii", "--stderr", "--speed-limit", "--speed-time",
        "--time-cond", "--unix-socket", "--output-document", "--output-file", "--append-output",
        "--directory-prefix", "--tries", "--timeout", "--wait", "--waitretry", "--input-file", "--post-data",
        "--post-file", "--body-data", "--body-file", "--method", "--password", "--http-user", "--http-password",
        "--quota", "--level", "--execute", "--ca-certificate", "--ca-directory", "--certificate", "--private-key",
        "--load-cookies", "--save-cookies", "--bind-address", "--accept", "--reject", "--domains",
        "--exclude-domains", "--include-directories", "--exclude-directories", "--base", "--dns-timeout",
        "--read-timeout"};
    return options.contains(option);
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An address a downloader resolves although it has no scheme: "evil.example/x.sh",
// "u@cdn.example:8080", "185.0.2.10/a". A name needs a dot and a last label of letters.
bool isSchemelessAddress(std::string_view word) {
    std::string_view authority = word.substr(0, word.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (Text::startsWith(authority, "[")) return authority.find(']') != std::string_view::npos;
    std::string_view host = authority.substr(0, authority.find(':'));
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    std::vector<std::string_view> labels;
    for (std::size_t start = 0;;) {
        const std::size_t dot = host.find('.', start);
        labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (labels.size() < 2) return false;
    for (std::string_view label : labels) {
        if (label.empty()) return false;
        for (char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    if (labels.size() == 4 && std::all_of(labels.begin(), labels.end(), isDigits)) return true;
    const std::string_view last = labels.back();
    return last.size() >= 2 &&
           std::all_of(last.begin(), last.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

void addTarget(DownloadTargets& targets, std::string_view word) {
    const std::string lower = Text::lowercased(word);
    if (Text::contains(lower, "://")) {
        // Written with a scheme: the URL pattern reads http and https; any other is unread.
        if (!Text::startsWith(lower, "http://") && !Text::startsWith(lower, "https://")) targets.unreadable = true;
    } else if (isSchemelessAddress(lower)) {
        targets.schemeless.push_back(lower);
    } else {
        targets.unreadable = true;
    }
}

// One simple command: the arguments of the first curl or wget in it. A command given to a shell
// in quotes ("bash -c 'curl …'") is read as one more simple command.
void readSimpleCommand(std::string_view command, DownloadTargets& targets, bool quoted = false) {
    const std::vector<std::string> words = wordsOf(command);
    std::size_t i = 0;
    bool isCurl = false;
    for (; i < words.size(); ++i) {
        std::string_view name = words[i];
        if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        if (Text::startsWith(name, "\\")) name.remove_prefix(1);  // "\curl" skips an alias, not the tool
        const std::string lower = Text::lowercased(name);
        if (lower == "curl" || lower == "wget") {
            isCurl = lower == "curl";
            break;
        }
    }
    if (i == words.size()) {
        if (!quoted)
            for (const std::string& word : words)
                if (word.find_first_of(" \t") != std::string::npos) readSimpleCommand(word, targets, true);
        return;
    }
    // Short options that take a value, in the next word or in the rest of their own.
    const std::string_view valued = isCurl ? "AbcCdDeEFHKmoPQrtTuUwxXyYz" : "aABDeiIlnoOPQRtTUwX";
    bool optionsEnded = false;
    for (++i; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (word != "-") addTarget(targets, word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (Text::startsWith(word, "--")) {
            if (word.find('=') != std::string_view::npos) continue;
            if (word == "--url") {
                if (i + 1 < words.size()) addTarget(targets, words[++i]);
            } else if (longOptionTakesValue(word)) {
                ++i;
            }
        } else {
            for (std::size_t k = 1; k < word.size(); ++k) {
                if (valued.find(word[k]) == std::string_view::npos) continue;
                if (k + 1 == word.size()) ++i;  // the value is the next word
                break;
            }
        }
    }
}

DownloadTargets downloadTargets(std::string_view command) {
    DownloadTargets targets;
    // Simple commands end at operators, redirections, substitutions and line breaks.
    for (std::size_t start = 0; start <= command.size();) {
        std::size_t end = command.find_first_of("|;&\n()<>`", start);
        if (end == std::string_view::npos) end = command.size();
        readSimpleCommand(command.substr(start, end - start), targets);
        start = end + 1;
    }
    return targets;
}

// A prefix test that cannot be satisfied by a longer host or account name: after `prefix` the URL
// ends or goes on with a port number, a path, a query or a fragment. "zoom.us" must not admit
// "zoom.us.evil.example", "sh.rustup.rs@evil.example" or "zoom.us:x@evil.example", nor
// "github.com/homebrew" admit "github.com/homebrew-tools".
bool startsWithWhole(std::string_view url, std::string_view prefix) {
    if (!Text::startsWith(url, prefix)) return false;
    if (prefix.ends_with('/')) return true;
    std::size_t i = prefix.size();
    if (i < url.size() && url[i] == ':' && prefix.find('/') == std::string_view::npos) {
        const std::size_t digits = url.find_first_not_of("0123456789", i + 1);
        if (digits == i + 1) return false;
        i = digits == std::string_view::npos ? url.size() : digits;
    }
    return i == url.size() || url[i] == '/' || url[i] == '?' || url[i] == '#';
}

bool isTrustedInstaller(std::string_view url) {
    for (std::string_view prefix : trustedInstallerPrefixes()) {
        // A prefix with a path stays on the vendor's host whatever follows it.
        const bool hasPath = prefix.find('/') != std::string_view::npos;
        if (hasPath ? Text::startsWith(url, prefix) : startsWithWhole(url, prefix)) return true;
    }
    return false;
}

// The official-host test of one brand over one command's URLs. A host is official when it is an
// entry or a sub-domain of one, or when some URL starts both with the host and with an entry (the
// way entries with a path admit their host). The URLs that start with each entry are kept sorted,
// so the last test is a binary search rather than a walk over every URL for every host.
class OfficialHosts {
public:
    OfficialHosts(const InstallerBrand& brand, const std::vector<std::string>& urls) : brand_(brand) {
        for (std::string_view entry : brand.officialHosts) {
            std::vector<std::string_view> starting;
            for (const std::string& url : urls)
                if (startsWithWhole(url, entry)) starting.push_back(url);
            std::sort(starting.begin(), starting.end());
            urlsByEntry_.push_back(std::move(starting));
        }
    }

    bool contains(std::string_view host) const {
        for (std::size_t i = 0; i < brand_.officialHosts.size(); ++i) {
            const std::string_view entry = brand_.officialHosts[i];
            if (host == entry) return true;
            if (host.size() > entry.size() && Text::endsWith(host, entry) &&
                host[host.size() - entry.size() - 1] == '.')
                return true;
            // Texts that start with `host` sort together, from the first one not below it.
            const auto& urls = urlsByEntry_[i];
            const auto it = std::lower_bound(urls.begin(), urls.end(), host);
            if (it != urls.end() && Text::startsWith(*it, host)) return true;
        }
        return false;
    }

private:
    const InstallerBrand& brand_;
    std::vector<std::vector<std::string_view>> urlsByEntry_;
};

// The fake-installer check: a command that names a product but downloads from elsewhere.
std::optional<Signal> lureSignal(std::string_view command, const std::vector<std::string>& hosts,
                                 const std::vector<std::string>& urls) {
    if (hosts.empty()) return std::nullopt;
    const std::string lower = Text::lowercased(command);
    for (const InstallerBrand& brand : installerBrands()) {
        const bool mentioned = std::any_of(brand.tokens.begin(), brand.tokens.end(), [&](std::string_view token) {
            return lower.find(token) != std::string::npos;
        });
        if (!mentioned) continue;
        const OfficialHosts official(brand, urls);
        std::vector<std::string> foreign;
        for (const std::string& host : hosts)
            if (!official.contains(host)) foreign.push_back(host);
        if (foreign.empty()) return std::nullopt;
        const std::string name(brand.name);
        const std::string getItFrom =
            brand.officialHosts.empty() ? std::string("the official site") : std::string(brand.officialHosts.front());
        return Signal(Severity::danger, "Not the real " + name + " installer",
                      "The command mentions " + name + " but downloads from " + join(foreign, ", ") +
                          ". Ads and shared pages for fake " + name +
                          " installs are a known way to spread Mac malware. Get it from " + getItFrom + " instead.");
    }
    return std::nullopt;
}

// The name a host piece of the URL list stands for, as the downloader resolves it: without a user
// name, a port, a query or fragment glued to it, or trailing dots; an IPv6 literal without its
// brackets. Hosts keep their written form in messages; only the look-up uses this.
std::string_view contactedName(std::string_view host) {
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find_first_of("?#"));
    if (Text::startsWith(host, "[")) {
        const std::size_t close = host.find(']');
        return host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    host = host.substr(0, host.find(':'));
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return host;
}

std::optional<Signal> threatListSignal(const std::vector<std::string>& hosts) {
    const ThreatIntel& intel = ThreatIntel::shared();
    for (const std::string& host : hosts) {
        const std::string_view name = contactedName(host);
        const auto match = intel.domainMatch(name, LinkAnalyzer::registrableDomain(name));
        if (!match.hit) continue;
        std::string detail = host + " is on the Korvane threat list";
        if (match.brand) detail += " (fake " + *match.brand + ")";
        return Signal(Severity::danger, "Downloads from a known malware domain", detail + ".");
    }
    return std::nullopt;
}

// Lowers the two remote-execution signals to caution when every download comes from a known
// installer and nothing else is dangerous; nothing when the relief does not apply.
std::optional<Assessment> knownInstallerRelief(const Assessment& assessment, const std::vector<std::string>& urls,
                                               bool remoteExecution, bool unreadableDownload) {
    if (urls.empty() || !remoteExecution || unreadableDownload) return std::nullopt;
    if (!std::all_of(urls.begin(), urls.end(), [](const std::string& url) { return isTrustedInstaller(url); }))
        return std::nullopt;
    const auto isRemoteExec = [](const Signal& s) {
        return s.title() == kRunsScriptTitle || s.title() == kLaunchTitle;
    };
    for (const Signal& s : assessment.signals())
        if (s.severity() == Severity::danger && !isRemoteExec(s)) return std::nullopt;
    Assessment relieved;
    for (const Signal& s : assessment.signals()) relieved.add(isRemoteExec(s) ? s.withSeverity(Severity::caution) : s);
    relieved.add(Signal(Severity::info, "Source is a known installer", join(hostList(urls), ", ")));
    return relieved;
}

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = [] {
        std::vector<Rule> out;
        out.reserve(std::size(kRules));
        for (const RuleText& r : kRules)
            out.push_back(Rule{Rx::make(r.pattern, true),
                               Signal(r.severity, std::string(r.title), std::string(r.detail)), r.remoteExec,
                               r.needsShellContext});
        return out;
    }();
    return table;
}

// Hosts are the vendors' published web, download and installation addresses.
const std::vector<InstallerBrand>& installerBrands() {
    static const std::vector<InstallerBrand> table = {
        {"Claude", {"claude"}, {"claude.ai", "claude.com", "anthropic.com", "npmjs.com", "npmjs.org"}},
        {"Homebrew", {"homebrew", "brew.sh"}, {"brew.sh", "raw.githubusercontent.com/homebrew", "github.com/homebrew"}},
        {"CleanMyMac", {"cleanmymac", "macpaw"}, {"macpaw.com", "cleanmymac.com"}},
        {"DynamicLake", {"dynamiclake", "dynamic lake", "dynamicisland"}, {"dynamiclake.com", "gumroad.com"}},
        {"Ledger Live", {"ledger live", "ledgerlive", "ledger-live"}, {"ledger.com", "download.live.ledger.com"}},
        {"Trezor Suite", {"trezor"}, {"trezor.io", "suite.trezor.io", "data.trezor.io"}},
        {"Zoom", {"zoom"}, {"zoom.us", "zoom.com", "cdn.zoom.us"}},
        {"Microsoft Teams",
         {"teams"},
         {"microsoft.com", "teams.microsoft.com", "statics.teams.cdn.office.net", "office.net"}},
        {"TradingView", {"tradingview"}, {"tradingview.com"}},
        {"MetaTrader",
         {"metatrader", "mt5", "mt4"},
         {"mql5.com", "metatrader5.com", "metatrader4.com", "metaquotes.net"}},
        {"Chrome", {"google chrome", "googlechrome"}, {"google.com", "dl.google.com"}},
        {"ChatGPT", {"chatgpt", "openai"}, {"openai.com", "chatgpt.com", "persistent.oaistatic.com"}},
        {"Telegram", {"telegram"}, {"telegram.org", "desktop.telegram.org", "macos.telegram.org"}},
        // Node.js publishes its Linux packages through NodeSource's repositories.
        {"Node.js", {"nodejs", "node.js"}, {"nodejs.org", "deb.nodesource.com", "rpm.nodesource.com"}},
        {"Python", {"python"}, {"python.org"}},
    };
    return table;
}

const std::vector<std::string_view>& trustedInstallerPrefixes() {
    static const std::vector<std::string_view> table = {
        "raw.githubusercontent.com/homebrew/",    // Homebrew
        "brew.sh/",                               // Homebrew
        "sh.rustup.rs",                           // rustup
        "static.rust-lang.org/rustup/",           // rustup
        "bun.sh/install",                         // Bun
        "deno.land/install.sh",                   // Deno
        "deno.land/x/install/",                   // Deno
        "install.python-poetry.org",              // Poetry
        "astral.sh/uv/",                          // uv
        "astral.sh/ruff/",                        // Ruff
        "raw.githubusercontent.com/nvm-sh/nvm/",  // nvm
        "ollama.com/install.sh",                  // Ollama
        "claude.ai/install.sh",                   // Claude
        "get.pnpm.io/install.sh",                 // pnpm
        "fnm.vercel.app/install",                 // fnm
        "install.determinate.systems/",           // Determinate Nix
    };
    return table;
}

const Rx::Regex& downloadRegex() {
    static const Rx::Regex r = Rx::make(R"(\b(curl|wget)\b)", true);
    return r;
}

const Rx::Regex& launchRegex() {
    static const Rx::Regex r = Rx::make(
        R"((\bopen\s+(-a\s+)?["']?(/|~|\$)|\bhdiutil\s+attach\b|\bchmod\s+\+x\b|(^|[;&|]\s*)\./|\binstaller\s+-pkg\b)"
        // A file given to a shell or to source as its script, as a command of its own: the
        // second step of "curl -o f URL && sh f".
        R"(|(^|[;&|\n]\s*)(sudo[ \t]+)?((ba|z|da|k|c)?sh|source|\.)[ \t]+["']?[\w./~]))",
        true);
    return r;
}

const Rx::Regex& shellStartRegex() {
    static const Rx::Regex r = Rx::make(
        R"(^\s*(sudo|curl|wget|bash|sh|zsh|osascript|python[0-9.]*|perl|ruby|echo|printf|xattr|chmod|cd|open|hdiutil|launchctl|eval|/bin/|/usr/bin/|\$\())",
        true);
    return r;
}

const Rx::Regex& shellOperatorRegex() {
    static const Rx::Regex r = Rx::make(R"((\|\s*\w|\$\(|&&|;\s*\w|`[^`]+`))", true);
    return r;
}

const Rx::Regex& urlInCommandRegex() {
    static const Rx::Regex r = Rx::make(R"(https?://[^\s"'`)|;&>]+)", true);
    return r;
}

bool looksLikeShell(const Rx::Subject& text) {
    return Rx::test(shellStartRegex(), text) || Rx::test(shellOperatorRegex(), text);
}

bool looksLikeShell(std::string_view text) {
    return looksLikeShell(Rx::Subject(text));
}

namespace detail {

bool rulePatternMatches(std::size_t index, const Rx::Subject& text) {
    return Rx::test(rules()[index].regex, text);
}

bool ruleMatches(std::size_t index, const Rx::Subject& text, const PatternScan::Words& words) {
    const Shortcut& shortcut = kShortcuts[index];
    if (!mayMatch(shortcut, words)) return false;
    return shortcut.scan ? shortcut.scan(text) : rulePatternMatches(index, text);
}

bool ruleMatches(std::size_t index, const Rx::Subject& text) {
    return ruleMatches(index, text, PatternScan::Words(text));
}

bool decodedDownloadArgument(const Rx::Subject& text) {
    return decodedInArgumentScan(text);
}

bool decodedDownloadArgumentByPattern(const Rx::Subject& text) {
    return Rx::test(decodedInArgumentRegex(), text);
}

bool decodedIntoDownloader(const Rx::Subject& text) {
    return decodedIntoDownloaderScan(text);
}

bool decodedIntoDownloaderByPattern(const Rx::Subject& text) {
    return Rx::test(decodedIntoDownloaderRegex(), text);
}

}  // namespace detail

Assessment analyze(std::string_view pasted) {
    Assessment assessment;
    if (pasted.empty()) return assessment;
    // A backslash before a line feed joins two lines into one command, for the shell as here;
    // otherwise "curl … \<line feed> | bash" would slip past every rule that stays on one line.
    const bool continued = pasted.find("\\\n") != std::string_view::npos;
    const std::string joined = continued ? Text::replacingAll(pasted, "\\\n", "") : std::string();
    const std::string_view command = continued ? std::string_view(joined) : pasted;
    const Rx::Subject text(command);
    const PatternScan::Words words(text);
    const bool shellContext = looksLikeShell(text);

    bool remoteExecution = false;
    const auto& table = rules();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Rule& rule = table[i];
        if (rule.needsShellContext && !shellContext) continue;
        if (!detail::ruleMatches(i, text, words)) continue;
        assessment.add(rule.signal);
        remoteExecution = remoteExecution || rule.remoteExec;
    }

    const bool downloads = words.mayContainAny({"curl", "wget"}) && Rx::test(downloadRegex(), text);
    if (downloads && Rx::test(launchRegex(), text)) {
        assessment.add(Signal(Severity::danger, std::string(kLaunchTitle), std::string(kLaunchDetail)));
        remoteExecution = true;
    }

    std::vector<std::string> urls = words.mayContain("http") ? urlList(text) : std::vector<std::string>{};
    // Addresses given to curl or wget without a scheme are downloads as well.
    const DownloadTargets targets = downloads ? downloadTargets(command) : DownloadTargets{};
    urls.insert(urls.end(), targets.schemeless.begin(), targets.schemeless.end());
    const std::vector<std::string> hosts = hostList(urls);

    if (shellContext && downloads && words.mayContainAny({"base64", "xxd"}) && Rx::test(decodingRegex(), text) &&
        (hosts.empty() || obfuscatedDownload(text)))
        assessment.add(Signal(Severity::danger, "Download address is hidden",
                              "The command decodes the download address at run time so you cannot read where it "
                              "fetches from. Real installers never do this."));

    if (auto hit = threatListSignal(hosts)) assessment.add(*hit);

    if (shellContext) {
        // A download from a known installer's own address is never a fake installer.
        std::vector<std::string> untrusted;
        for (const std::string& url : urls)
            if (!isTrustedInstaller(url)) untrusted.push_back(url);
        if (auto lure = lureSignal(command, hostList(untrusted), untrusted)) assessment.add(*lure);
    }

    if (auto relieved = knownInstallerRelief(assessment, urls, remoteExecution, targets.unreadable)) return *relieved;

    if (assessment.severity() == Severity::danger && !hosts.empty())
        assessment.add(Signal(Severity::info, "Contacts " + join(hosts, ", "), ""));
    return assessment;
}

}  // namespace korvane::CommandAnalyzer

#undef KV_BASE64_DECODE
#undef KV_XXD_DECODE
#undef KV_DECODE
#undef KV_PIPED_WORD
#undef KV_PIPED_PROGRAM
#undef KV_PIPED_INTO
#undef KV_RUNS_SUBSTITUTION
#undef KV_SOURCES_SUBSTITUTION
