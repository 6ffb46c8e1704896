// The exposure scan's checks that read no documents: browser wallet extensions, desktop wallet
// applications and messengers.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "app/Guards/StateFile.hpp"
#include "app/Guards/WalletData.hpp"
#include "app/Guards/WalletScanner.hpp"
#include "app/Platform/Platform.hpp"
#include "app/System/PropertyList.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/ThreatIntel.hpp"
#include "core/Uuid.hpp"

namespace korvane {
namespace fs = std::filesystem;

namespace {

// Browser files are small; anything larger is not one and is not read.
constexpr std::uintmax_t kMaxJsonBytes = 32u << 20;

// Reads the whole file through Platform::readRegularFile, capped at kMaxJsonBytes. It gives
// nullopt when that read fails or the text is not valid JSON, so callers only ever see a parsed
// value or nothing.
std::optional<nlohmann::json> readJson(const fs::path& file) {
    std::string bytes;
    if (!Platform::readRegularFile(file, kMaxJsonBytes, [&](std::string_view piece) { bytes.append(piece); }))
        return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value instead of throwing, and
    // that value is turned into nullopt on the next line.
    auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Lists a folder's direct entries sorted by path, so every check walks browsers, profiles and
// extensions in the same order on each scan. A missing or unreadable folder gives an empty list.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The loop stops at the first error code, so a failure partway through returns the entries
    // collected up to that point.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// Uses the error_code overload, so a permission or I/O error counts as absent instead of throwing
// out of the scan.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Loads the keys kept by the previous scan. A missing, unparsable or non-array file gives an empty
// set, and walletExtensions reads an empty set as no previous scan, so nothing is marked new.
std::set<std::string> readSeen(const fs::path& seenFile) {
    std::set<std::string> seen;
    const auto j = readJson(seenFile);
    if (!j || !j->is_array()) return seen;
    for (const auto& key : *j) {
        // A single non-string element discards the whole list, not just that element.
        if (!key.is_string()) return {};
        seen.insert(key.get<std::string>());
    }
    return seen;
}

// Reads CFBundleShortVersionString from the bundle's Contents/Info.plist. It gives nullopt when
// the plist cannot be read, its top level is not a dictionary, or the value is not a string.
std::optional<std::string> shortVersion(const fs::path& bundle) {
    const auto plist = PropertyList::read(bundle / "Contents/Info.plist");
    if (!plist) return std::nullopt;
    const auto* dict = plist->asDictionary();
    if (dict == nullptr) return std::nullopt;
    const auto it = dict->find("CFBundleShortVersionString");
    if (it == dict->end() || it->second.asString() == nullptr) return std::nullopt;
    return *it->second.asString();
}

// Gives an empty string when the value is not an object, the key is missing or its value is not a
// string, so callers cannot tell an absent name from an empty one.
std::string stringAt(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// An extension folder holds one subfolder per installed version. Sorting names in descending
// string order and taking the front picks the name that sorts last as text: of "9.1" and "10.0",
// "9.1" is read.
std::string WalletScanner::extensionName(const fs::path& extensionFolder) {
    std::vector<fs::path> versions = entries(extensionFolder);
    if (versions.empty()) return {};
    std::sort(versions.begin(), versions.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() > b.filename().string(); });
    const fs::path folder = versions.front();
    const auto manifest = readJson(folder / "manifest.json");
    if (!manifest || !manifest->is_object()) return {};
    const std::string name = stringAt(*manifest, "name");
    // A name that does not start with __MSG_ is the display name itself. Otherwise it is a key
    // into the extension's localised messages.
    if (name.rfind("__MSG_", 0) != 0) return name;

    // Removes every "__MSG_" and then every "__" anywhere in the name, so "__MSG_appName__"
    // becomes the key "appName".
    std::string key = name;
    for (std::string_view piece : {std::string_view("__MSG_"), std::string_view("__")}) {
        for (std::size_t at; (at = key.find(piece)) != std::string::npos;) key.erase(at, piece.size());
    }
    std::string defaultLocale = stringAt(*manifest, "default_locale");
    if (defaultLocale.empty()) defaultLocale = "en";
    // Tries the manifest's default locale (en when none is given), then en, then en_US. The first
    // messages.json with an object entry holding a string "message" wins. When none has one, the
    // raw __MSG_ name is returned.
    for (const std::string& locale : {defaultLocale, std::string("en"), std::string("en_US")}) {
        // A locale name is one folder name; anything else could leave the extension's folder.
        if (locale.find('/') != std::string::npos || locale == "." || locale == "..") continue;
        const auto messages = readJson(folder / "_locales" / locale / "messages.json");
        if (!messages || !messages->is_object()) continue;
        const auto it = messages->find(key);
        if (it == messages->end()) continue;
        if (it->is_object() && it->contains("message") && (*it)["message"].is_string())
            return (*it)["message"].get<std::string>();
    }
    return name;
}

// Each key is browser/profile/extension ID. isNew is true only when a previous list exists and
// lacks the key, so the first scan, or one after the seen file was lost, marks nothing new.
std::vector<WalletScanner::ExtensionHit> WalletScanner::walletExtensions(const fs::path& home,
                                                                         const fs::path& seenFile) {
    const std::set<std::string> previous = readSeen(seenFile);
    std::set<std::string> seen;
    std::vector<ExtensionHit> hits;
    auto isNew = [&](const std::string& key) { return !previous.empty() && previous.count(key) == 0; };

    // Chromium-family browsers: those with no folder are skipped. Only profile folders named
    // "Default" or starting with "Profile " are read, and each folder under Extensions is named by
    // its extension ID.
    for (const WalletData::Browser& browser : WalletData::browsers()) {
        if (browser.folder.empty()) continue;
        const fs::path data = home / browser.folder;
        if (!present(data)) continue;
        for (const fs::path& profile : entries(data)) {
            const std::string profileName = profile.filename().string();
            if (profileName != "Default" && profileName.rfind("Profile ", 0) != 0) continue;
            for (const fs::path& extension : entries(profile / "Extensions")) {
                const std::string id = extension.filename().string();
                const std::string key = std::string(browser.name) + "/" + profileName + "/" + id;
                // The key is recorded before the extension is judged. The seen file therefore
                // lists every Chromium extension, including those not reported.
                seen.insert(key);
                ExtensionHit hit{Uuid::random(), "", std::string(browser.name), profileName, std::nullopt,
                                 isNew(key), id};
                // The order decides the label. A known-malicious ID is reported as malicious
                // before the official list is consulted. An official ID is verified. A name
                // claiming a wallet under any other ID is unverified. Everything else is dropped.
                if (auto label = ThreatIntel::shared().maliciousExtension(id)) {
                    hit.wallet = *label + " (known malicious)";
                    hit.verified = false;
                } else if (auto known = WalletData::knownWalletExtensions().find(id);
                           known != WalletData::knownWalletExtensions().end()) {
                    hit.wallet = known->second;
                    hit.verified = true;
                } else if (auto claimed = WalletData::walletNameClaimed(extensionName(extension))) {
                    hit.wallet = *claimed;
                    hit.verified = false;
                } else {
                    continue;
                }
                hits.push_back(std::move(hit));
            }
        }
    }

    // Firefox: each profile's extensions.json "addons" array is read, and the name comes from
    // defaultLocale.name. Only add-ons whose name claims a wallet are reported or recorded in the
    // seen list.
    for (const fs::path& profile : entries(home / WalletData::firefoxProfiles)) {
        const auto extensions = readJson(profile / "extensions.json");
        if (!extensions || !extensions->is_object()) continue;
        const auto addons = extensions->find("addons");
        if (addons == extensions->end() || !addons->is_array()) continue;
        const std::string profileName = profile.filename().string();
        for (const auto& addon : *addons) {
            if (!addon.is_object()) continue;
            const std::string id = stringAt(addon, "id");
            const auto locale = addon.find("defaultLocale");
            const std::string name = locale != addon.end() ? stringAt(*locale, "name") : std::string();
            const auto claimed = WalletData::walletNameClaimed(name);
            if (!claimed) continue;
            const std::string key = "Firefox/" + profileName + "/" + id;
            seen.insert(key);
            ExtensionHit hit{Uuid::random(), *claimed, "Firefox", profileName, std::nullopt, isNew(key), id};
            // verified stays absent when no official IDs are on file for the claimed wallet.
            // Otherwise it is true only when this add-on's ID is among them.
            if (auto official = WalletData::firefoxWalletIDs().find(*claimed);
                official != WalletData::firefoxWalletIDs().end())
                hit.verified = official->second.count(id) > 0;
            hits.push_back(std::move(hit));
        }
    }

    // The file is replaced with this scan's keys alone, so an extension that has gone drops out. A
    // second call straight after this one marks nothing new.
    const nlohmann::json keys(std::vector<std::string>(seen.begin(), seen.end()));  // a set: sorted already
    // A failed write is only logged; the hits are still returned, and the next scan compares
    // against the older list.
    if (!StateFile::writeAtomically(seenFile, keys.dump()))
        Platform::systemLog().write("could not write " + seenFile.filename().string());
    return hits;
}

// Folders are the outer loop and app names the inner, so a wallet present in two folders yields
// two entries. Each bundle's file name, bundle identifier and code signature are handed to
// DownloadAnalyzer, whose Assessment becomes the grade.
std::vector<WalletScanner::WalletApp> WalletScanner::walletApps(const std::vector<fs::path>& applicationFolders,
                                                                const Inspector::Tools& tools) {
    std::vector<WalletApp> apps;
    for (const fs::path& folder : applicationFolders) {
        for (std::string_view name : WalletData::applications()) {
            const fs::path bundle = folder / (std::string(name) + ".app");
            if (!present(bundle)) continue;
            DownloadFacts facts;
            facts.fileName = std::string(name) + ".app";
            facts.bundleIdentifier = Inspector::bundleIdentifier(bundle);
            facts.signature = Inspector::codeSignature(bundle, true, tools);
            apps.push_back({Uuid::random(), std::string(name), bundle.string(), DownloadAnalyzer::analyze(facts)});
        }
    }
    return apps;
}

std::vector<WalletScanner::MessengerCheck> WalletScanner::messengerChecks(
    const fs::path& home, const std::vector<fs::path>& applicationFolders) {
    // Telegram's official desktop download page.
    static constexpr std::string_view kTelegramDownload = "https://desktop.telegram.org";
    std::vector<MessengerCheck> checks;
    for (const fs::path& folder : applicationFolders) {
        const fs::path desktop = folder / "Telegram Desktop.app";
        if (present(desktop)) {
            // An unreadable version becomes "?", which compareVersions reads as the single piece
            // 0. It therefore compares below 7.2.9 and is graded danger. "7.2.10" against "7.2.9"
            // gives 1, so it is shown as patched.
            const std::string version = shortVersion(desktop).value_or("?");
            Assessment assessment;
            if (compareVersions(version, "7.2.9") < 0) {
                assessment.add({Severity::danger, "Telegram Desktop " + version + " has a one-click account takeover bug",
                                "Versions before 7.2.9 (CVE-2026-107181) let a single link upload your session files "
                                "to an attacker. Update now from " +
                                    std::string(kTelegramDownload) + "."});
            } else {
                assessment.add({Severity::info, "Telegram Desktop " + version + " is patched", ""});
            }
            // The tdata folder is looked for under home whichever application folder held the
            // bundle, so each copy found gets the same caution.
            if (present(home / "Library/Application Support/Telegram Desktop/tdata"))
                assessment.add({Severity::caution, "Set a local passcode in Telegram Desktop",
                                Platform::localWords(
                                "Mac infostealers copy the tdata folder and open your account on another Mac without "
                                "any code or password. A local passcode (Settings > Privacy and Security > Local "
                                "passcode) encrypts those files.")});
            checks.push_back({Uuid::random(), "Telegram Desktop", version, std::move(assessment)});
        }
        const fs::path mac = folder / "Telegram.app";
        // Telegram.app is reported only when its bundle identifier matches exactly. A bundle of
        // that name with another or unreadable identifier is skipped.
        if (present(mac) && Inspector::bundleIdentifier(mac) == std::optional<std::string>("ru.keepcoder.Telegram")) {
            Assessment assessment{{Severity::caution, "Telegram for macOS stores reusable sessions",
                                   Platform::localWords(
                                       "Stolen session data from this app also works on another Mac. Review active "
                                       "sessions in Telegram (Settings > Devices) and end the ones you do not "
                                       "recognise.")}};
            checks.push_back({Uuid::random(), "Telegram for macOS", shortVersion(mac).value_or("?"),
                              std::move(assessment)});
        }
    }
    return checks;
}

int WalletScanner::compareVersions(std::string_view a, std::string_view b) {
    // Splits on '.'. A piece made only of digits keeps its value, and any other piece counts as 0.
    // Empty pieces, from a leading, trailing or doubled dot, are dropped rather than counted.
    auto pieces = [](std::string_view text) {
        std::vector<long long> out;
        std::size_t i = 0;
        // With i set to j + 1 after each piece, the loop ends once the last piece is read. An
        // empty string leaves no pieces at all.
        while (i <= text.size()) {
            std::size_t j = text.find('.', i);
            if (j == std::string_view::npos) j = text.size();
            const std::string_view piece = text.substr(i, j - i);
            if (!piece.empty()) {
                long long value = 0;
                bool number = true;
                for (char c : piece) {
                    if (c < '0' || c > '9') {
                        number = false;
                        break;
                    }
                    // Capping each piece at 10^12 keeps a long run of digits from overflowing; any
                    // piece longer than that compares equal to another.
                    value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000'000LL);
                }
                out.push_back(number ? value : 0);
            }
            i = j + 1;
        }
        return out;
    };
    const auto pa = pieces(a), pb = pieces(b);
    for (std::size_t k = 0; k < std::max(pa.size(), pb.size()); ++k) {
        // Missing trailing pieces count as 0, so "1.2" equals "1.2.0", and "1.2a" is below "1.2"
        // because "2a" counts as 0.
        const long long x = k < pa.size() ? pa[k] : 0, y = k < pb.size() ? pb[k] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace korvane
