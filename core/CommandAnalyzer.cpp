#include "core/CommandAnalyzer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <optional>
#include <string>

#include "core/PatternScan.hpp"
#include "core/LinkAnalyzer.hpp"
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

struct RuleText {
    std::string_view pattern;
    Severity severity;
    bool remoteExec;
    bool needsShellContext;
    std::string_view title;
    std::string_view detail;
};

// Read top to bottom: tried in this order, every one of them, on every text.
constexpr RuleText kRules[] = {
    {R"(\b(curl|wget)\b[^\n;&]*\|\s*(sudo\s+)?((/usr)?/bin/)?(env\s+)?(ba|z|da|k|c)?sh\b)",
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {R"(\b(ba|z)?sh\s+(-[a-z]*c[a-z]*)\s+["']?\$\(\s*(curl|wget)\b)",
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {R"(\b(ba|z)?sh\s+<\(\s*(curl|wget)\b)",
     Severity::danger, true, false, kRunsScriptTitle, kRunsScriptDetail},
    {R"(\bbase64\s+(-d|-D|--decode)\b[^\n]*\|\s*(sudo\s+)?((/usr)?/bin/)?(ba|z)?sh\b)",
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
    {R"(\bbase64\s+(-d|-D|--decode)\b)",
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
static_assert(std::size(kRules) == 22);

// Hosts are the vendors' published web, download and installation addresses.
const std::vector<InstallerBrand> kInstallerBrands = {
    {"Claude", {"claude"}, {"claude.ai", "claude.com", "anthropic.com", "npmjs.com", "npmjs.org"}},
    {"Homebrew", {"homebrew", "brew.sh"}, {"brew.sh", "raw.githubusercontent.com/homebrew", "github.com/homebrew"}},
    {"CleanMyMac", {"cleanmymac", "macpaw"}, {"macpaw.com", "cleanmymac.com"}},
    {"DynamicLake", {"dynamiclake", "dynamic lake", "dynamicisland"}, {"dynamiclake.com", "gumroad.com"}},
    {"Ledger Live", {"ledger live", "ledgerlive", "ledger-live"}, {"ledger.com", "download.live.ledger.com"}},
    {"Trezor Suite", {"trezor"}, {"trezor.io", "suite.trezor.io", "data.trezor.io"}},
    {"Zoom", {"zoom"}, {"zoom.us", "zoom.com", "cdn.zoom.us"}},
    {"Microsoft Teams", {"teams"},
     {"microsoft.com", "teams.microsoft.com", "statics.teams.cdn.office.net", "office.net"}},
    {"TradingView", {"tradingview"}, {"tradingview.com"}},
    {"MetaTrader", {"metatrader", "mt5", "mt4"}, {"mql5.com", "metatrader5.com", "metatrader4.com", "metaquotes.net"}},
    {"Chrome", {"google chrome", "googlechrome"}, {"google.com", "dl.google.com"}},
    {"ChatGPT", {"chatgpt", "openai"}, {"openai.com", "chatgpt.com", "persistent.oaistatic.com"}},
    {"Telegram", {"telegram"}, {"telegram.org", "desktop.telegram.org", "macos.telegram.org"}},
    {"Node.js", {"nodejs", "node.js"}, {"nodejs.org"}},
    {"Python", {"python"}, {"python.org"}},
};

const std::vector<std::string_view> kTrustedInstallerPrefixes = {
    "raw.githubusercontent.com/homebrew/",     // Homebrew
    "brew.sh/",                                // Homebrew
    "sh.rustup.rs",                            // rustup
    "static.rust-lang.org/rustup/",            // rustup
    "bun.sh/install",                          // Bun
    "deno.land/install.sh",                    // Deno
    "deno.land/x/install/",                    // Deno
    "install.python-poetry.org",               // Poetry
    "astral.sh/uv/",                           // uv
    "astral.sh/ruff/",                         // Ruff
    "raw.githubusercontent.com/nvm-sh/nvm/",   // nvm
    "ollama.com/install.sh",                   // Ollama
    "claude.ai/install.sh",                    // Claude
    "get.pnpm.io/install.sh",                  // pnpm
    "fnm.vercel.app/install",                  // fnm
    "install.determinate.systems/",            // Determinate Nix
};

using Scan = bool (*)(const Rx::Subject&);

// Rules whose patterns re-scan the rest of a line for every match of their first part, answered
// in one pass: the two parts are searched separately and the gap between them is checked by
// hand. Same answers as the patterns; the fuzz target holds them to that.
bool downloadPipedToShell(const Rx::Subject& text) {
    static const Rx::Regex download = Rx::make(R"(\b(curl|wget)\b)", true);
    static const Rx::Regex shell = Rx::make(R"(\|\s*(sudo\s+)?((/usr)?/bin/)?(env\s+)?(ba|z|da|k|c)?sh\b)", true);
    return PatternScan::followedBy(text, download, shell, u"\n;&");
}

// The option group "-[a-z]*c[a-z]*" must take the whole run of letters (white space follows), so
// it is that run holding a "c": a look-ahead and a possessive run instead of two nested
// backtracking runs, which take quadratic time on one long run of letters.
bool shellOfDownloadSubstitution(const Rx::Subject& text) {
    static const Rx::Regex r = Rx::make(R"(\b(ba|z)?sh\s+(-(?=[a-z]*c)[a-z]*+)\s+["']?\$\(\s*(curl|wget)\b)", true);
    return Rx::test(r, text);
}

bool decodedPipedToShell(const Rx::Subject& text) {
    static const Rx::Regex decode = Rx::make(R"(\bbase64\s+(-d|-D|--decode)\b)", true);
    static const Rx::Regex shell = Rx::make(R"(\|\s*(sudo\s+)?((/usr)?/bin/)?(ba|z)?sh\b)", true);
    return PatternScan::followedBy(text, decode, shell, u"\n");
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
    {{"curl wget", "|", "sh"}, downloadPipedToShell},
    {{"$(", "sh", "curl wget"}, shellOfDownloadSubstitution},
    {{"<(", "sh", "curl wget"}, nullptr},
    {{"base64", "|", "sh"}, decodedPipedToShell},
    {{"dialog", "hidden"}, passwordDialog},
    {{"xattr", "com.apple.quarantine"}, quarantineStripped},
    {{"spctl"}, nullptr},
    {{"/dev/tcp/"}, nullptr},
    {{"security"}, nullptr},
    {{"python", "-c"}, inlinePythonLoader},
    {{"osascript python perl ruby node", "curl wget urlopen http"}, scriptFetches},
    {{"base64"}, nullptr},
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

const Rx::Regex& base64DecodeRegex() {
    static const Rx::Regex r = Rx::make(R"(base64\s+(-d|-D|--decode))", true);
    return r;
}

const Rx::Regex& decodedInArgumentRegex() {
    static const Rx::Regex r =
        Rx::make(R"((curl|wget)[^|\n]*\$\((echo|printf)[^)]*base64\s+(-d|-D|--decode)\s*\))", true);
    return r;
}

// The download address itself is decoded at run time.
bool obfuscatedDownload(const Rx::Subject& text) {
    static const Rx::Regex decodedIntoDownloader =
        Rx::make(R"(base64\s+(-d|-D|--decode)\s*\)?\s*\|\s*(curl|wget))", true);
    return decodedInArgumentScan(text) || Rx::test(decodedIntoDownloader, text);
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
    for (std::string_view prefix : kTrustedInstallerPrefixes) {
        // A prefix with a path stays on the vendor's host whatever follows it.
        const bool hasPath = prefix.find('/') != std::string_view::npos;
        if (hasPath ? Text::startsWith(url, prefix) : startsWithWhole(url, prefix)) return true;
    }
    return false;
}

bool isOfficial(std::string_view host, const InstallerBrand& brand, const std::vector<std::string>& urls) {
    for (std::string_view entry : brand.officialHosts) {
        if (host == entry) return true;
        if (host.size() > entry.size() && Text::endsWith(host, entry) && host[host.size() - entry.size() - 1] == '.')
            return true;
        for (const std::string& url : urls)
            if (Text::startsWith(url, host) && startsWithWhole(url, entry)) return true;
    }
    return false;
}

// The fake-installer check: a command that names a product but downloads from elsewhere.
std::optional<Signal> lureSignal(std::string_view command, const std::vector<std::string>& hosts,
                                 const std::vector<std::string>& urls) {
    if (hosts.empty()) return std::nullopt;
    const std::string lower = Text::lowercased(command);
    for (const InstallerBrand& brand : kInstallerBrands) {
        const bool mentioned = std::any_of(brand.tokens.begin(), brand.tokens.end(), [&](std::string_view token) {
            return lower.find(token) != std::string::npos;
        });
        if (!mentioned) continue;
        std::vector<std::string> foreign;
        for (const std::string& host : hosts)
            if (!isOfficial(host, brand, urls)) foreign.push_back(host);
        if (foreign.empty()) return std::nullopt;
        const std::string name(brand.name);
        const std::string official =
            brand.officialHosts.empty() ? std::string("the official site") : std::string(brand.officialHosts.front());
        return Signal(Severity::danger, "Not the real " + name + " installer",
                      "The command mentions " + name + " but downloads from " + join(foreign, ", ") +
                          ". Ads and shared pages for fake " + name +
                          " installs are a known way to spread Mac malware. Get it from " + official + " instead.");
    }
    return std::nullopt;
}

std::optional<Signal> threatListSignal(const std::vector<std::string>& hosts) {
    const ThreatIntel& intel = ThreatIntel::shared();
    for (const std::string& host : hosts) {
        const auto match = intel.domainMatch(host, LinkAnalyzer::registrableDomain(host));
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
                                               bool remoteExecution) {
    if (urls.empty() || !remoteExecution) return std::nullopt;
    if (!std::all_of(urls.begin(), urls.end(), [](const std::string& url) { return isTrustedInstaller(url); }))
        return std::nullopt;
    const auto isRemoteExec = [](const Signal& s) { return s.title() == kRunsScriptTitle || s.title() == kLaunchTitle; };
    for (const Signal& s : assessment.signals())
        if (s.severity() == Severity::danger && !isRemoteExec(s)) return std::nullopt;
    Assessment relieved;
    for (const Signal& s : assessment.signals())
        relieved.add(isRemoteExec(s) ? s.withSeverity(Severity::caution) : s);
    relieved.add(Signal(Severity::info, "Source is a known installer", join(hostList(urls), ", ")));
    return relieved;
}

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = [] {
        std::vector<Rule> out;
        out.reserve(std::size(kRules));
        for (const RuleText& r : kRules)
            out.push_back(Rule{Rx::make(r.pattern, true), Signal(r.severity, std::string(r.title), std::string(r.detail)),
                               r.remoteExec, r.needsShellContext});
        return out;
    }();
    return table;
}

const std::vector<InstallerBrand>& installerBrands() { return kInstallerBrands; }
const std::vector<std::string_view>& trustedInstallerPrefixes() { return kTrustedInstallerPrefixes; }

const Rx::Regex& downloadRegex() {
    static const Rx::Regex r = Rx::make(R"(\b(curl|wget)\b)", true);
    return r;
}

const Rx::Regex& launchRegex() {
    static const Rx::Regex r = Rx::make(
        R"((\bopen\s+(-a\s+)?["']?(/|~|\$)|\bhdiutil\s+attach\b|\bchmod\s+\+x\b|(^|[;&|]\s*)\./|\binstaller\s+-pkg\b))",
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

bool looksLikeShell(std::string_view text) { return looksLikeShell(Rx::Subject(text)); }

namespace detail {

bool rulePatternMatches(std::size_t index, const Rx::Subject& text) { return Rx::test(rules()[index].regex, text); }

bool ruleMatches(std::size_t index, const Rx::Subject& text, const PatternScan::Words& words) {
    const Shortcut& shortcut = kShortcuts[index];
    if (!mayMatch(shortcut, words)) return false;
    return shortcut.scan ? shortcut.scan(text) : rulePatternMatches(index, text);
}

bool ruleMatches(std::size_t index, const Rx::Subject& text) {
    return ruleMatches(index, text, PatternScan::Words(text));
}

bool decodedDownloadArgument(const Rx::Subject& text) { return decodedInArgumentScan(text); }

bool decodedDownloadArgumentByPattern(const Rx::Subject& text) { return Rx::test(decodedInArgumentRegex(), text); }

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

    const std::vector<std::string> urls = words.mayContain("http") ? urlList(text) : std::vector<std::string>{};
    const std::vector<std::string> hosts = hostList(urls);

    if (shellContext && downloads && words.mayContain("base64") && Rx::test(base64DecodeRegex(), text) &&
        (hosts.empty() || obfuscatedDownload(text)))
        assessment.add(Signal(Severity::danger, "Download address is hidden",
                              "The command decodes the download address at run time so you cannot read where it "
                              "fetches from. Real installers never do this."));

    if (auto hit = threatListSignal(hosts)) assessment.add(*hit);

    if (shellContext)
        if (auto lure = lureSignal(command, hosts, urls)) assessment.add(*lure);

    if (auto relieved = knownInstallerRelief(assessment, urls, remoteExecution)) return *relieved;

    if (assessment.severity() == Severity::danger && !hosts.empty())
        assessment.add(Signal(Severity::info, "Contacts " + join(hosts, ", "), ""));
    return assessment;
}

}  // namespace korvane::CommandAnalyzer
