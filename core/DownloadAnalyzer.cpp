#include "core/DownloadAnalyzer.hpp"

#include <nlohmann/json.hpp>

#include "core/Json.hpp"
#include "core/LinkAnalyzer.hpp"
#include "core/Path.hpp"
#include "core/ThreatIntel.hpp"

namespace korvane {

// ---------------------------------------------------------------------------------------------
// DownloadFacts

std::string DownloadFacts::fileExtension() const { return Text::lowercased(Path::extension(fileName)); }

json DownloadFacts::toJson() const {
    json j = json::object();
    j["fileName"] = fileName;
    if (bundleIdentifier) j["bundleIdentifier"] = *bundleIdentifier;
    j["origins"] = origins;
    if (signature) j["signature"] = signature->toJson();
    if (contents) {
        json items = json::array();
        for (const DownloadFacts& item : *contents) items.push_back(item.toJson());
        j["contents"] = std::move(items);
    }
    if (sha256) j["sha256"] = *sha256;
    if (installer) j["installer"] = installer->toJson();
    if (imageToolMissing) j["imageToolMissing"] = true;
    return j;
}

namespace {

DownloadFacts factsFromJson(const json& j, std::size_t depth) {
    Json::requireObject(j, "facts");
    DownloadFacts facts;
    facts.fileName = Json::requireString(j, "fileName");
    facts.bundleIdentifier = Json::optionalString(j, "bundleIdentifier");
    if (auto it = j.find("origins"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw DecodeError("\"origins\" is not an array");
        for (const json& origin : *it) facts.origins.push_back(Json::asString(origin, "an origin"));
    }
    if (auto it = j.find("signature"); it != j.end() && !it->is_null()) {
        try {
            facts.signature = SignatureInfo::fromJson(*it);
        } catch (const DecodeError& e) {
            throw DecodeError(std::string("signature: ") + e.what());
        }
    }
    if (auto it = j.find("contents"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw DecodeError("\"contents\" is not an array");
        if (depth >= DownloadFacts::maxContentsDepth) throw DecodeError("contents are nested too deeply");
        facts.contents.emplace();
        std::size_t index = 0;
        for (const json& item : *it) {
            try {
                facts.contents->push_back(factsFromJson(item, depth + 1));
            } catch (const DecodeError& e) {
                throw DecodeError("contents[" + std::to_string(index) + "]: " + e.what());
            }
            ++index;
        }
    }
    facts.sha256 = Json::optionalString(j, "sha256");
    if (auto it = j.find("installer"); it != j.end() && !it->is_null()) {
        try {
            facts.installer = InstallerFacts::fromJson(*it);
        } catch (const DecodeError& e) {
            throw DecodeError(std::string("installer: ") + e.what());
        }
    }
    facts.imageToolMissing = Json::optionalBool(j, "imageToolMissing").value_or(false);
    return facts;
}

}  // namespace

DownloadFacts DownloadFacts::fromJson(const json& j) { return factsFromJson(j, 0); }

// ---------------------------------------------------------------------------------------------
// DownloadAnalyzer

namespace DownloadAnalyzer {

const ExtensionSet& executableExtensions() {
    static const ExtensionSet set = {"app", "pkg", "mpkg"};
    return set;
}

const ExtensionSet& scriptExtensions() {
    static const ExtensionSet set = {"command",     "sh",       "tool",     "scpt", "scptd", "applescript",
                                     "terminal",    "workflow", "zsh",      "bash", "py"};
    return set;
}

const ExtensionSet& diskImageExtensions() {
    static const ExtensionSet set = {"dmg", "iso", "img", "sparseimage"};
    return set;
}

const ExtensionSet& archiveExtensions() {
    static const ExtensionSet set = {"zip", "tar", "gz", "tgz", "7z", "rar", "xz"};
    return set;
}

const ExtensionSet& partialExtensions() {
    static const ExtensionSet set = {"crdownload", "download", "part", "partial", "opdownload", "tmp"};
    return set;
}

const ExtensionSet& linuxInstallerExtensions() {
    static const ExtensionSet set = {"deb", "rpm", "appimage", "run", "bin", "desktop", "flatpakref", "flatpakrepo"};
    return set;
}

const ExtensionSet& watchedExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet all = {"jar"};
        for (const ExtensionSet* part : {&executableExtensions(), &scriptExtensions(), &diskImageExtensions(),
                                         &archiveExtensions(), &linuxInstallerExtensions()})
            all.insert(part->begin(), part->end());
        return all;
    }();
    return set;
}

const std::vector<std::string_view>& meetingWords() {
    static const std::vector<std::string_view> words = {"meet",     "meeting", "interview", "conference",
                                                        "videocall", "webinar", "huddle",    "callroom",
                                                        "videochat", "hiring",  "recruit"};
    return words;
}

namespace {

constexpr std::string_view kRealSoftwareDetail =
    "Real software is signed and notarized. If someone tells you to right click and choose Open, or to run a "
    "command to make it work, stop.";

bool containsAny(std::string_view text, const std::vector<std::string_view>& words) {
    for (std::string_view word : words)
        if (Text::contains(text, word)) return true;
    return false;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return Text::lowercased(a) == Text::lowercased(b); }

// Caution and danger signals of the link analyzer's verdict on one origin, titled for the place
// the origin stands in.
void addOriginWarnings(Assessment& result, std::string_view origin, std::string_view place) {
    const LinkVerdict verdict = LinkAnalyzer::analyze(origin);
    for (const Signal& warning : verdict.assessment.warnings()) {
        if (Text::startsWith(warning.title(), "Link downloads a file")) continue;
        result.add(warning.prefixed(place));
    }
}

Assessment analyzeAtDepth(const DownloadFacts& facts, std::size_t depth) {
    Assessment result;
    const std::string ext = facts.fileExtension();
    std::string name =
        Text::lowercased(std::string(Path::deletingExtension(facts.fileName)) + " " + facts.bundleIdentifier.value_or(""));
    const std::string kind = installerKind(facts);
    if (facts.installer) {
        // The names an installer gives itself claim a product as much as its file name does.
        for (const auto* part : {&facts.installer->packageName, &facts.installer->displayName,
                                 &facts.installer->maintainer})
            if (*part) name += " " + Text::lowercased(**part);
    }

    // Where it came from: the download address, then the page that offered it.
    static constexpr std::string_view places[] = {"Download link", "Page that offered it"};
    for (std::size_t i = 0; i < facts.origins.size() && i < std::size(places); ++i)
        addOriginWarnings(result, facts.origins[i], places[i]);
    if (!facts.origins.empty())
        result.add(Signal(Severity::info, "Downloaded from " + LinkAnalyzer::hostOf(facts.origins.front()),
                          facts.origins.front()));

    const ThreatIntel& intel = ThreatIntel::shared();
    if (facts.sha256 && intel.isKnownHash(*facts.sha256)) {
        result.add(Signal(Severity::danger, "Known malware file", "This exact file is on the Korvane threat list."));
        return result;
    }

    if (auto fragment = intel.fakeAppName(name))
        result.add(Signal(Severity::danger, "Known fake app: " + *fragment,
                          "Apps with this name were used in 2026 recruiter and meeting scams to install infostealers."));

    if (!kind.empty()) {
        result.add(installerSignals(facts, kind, name));
        return result;
    }

    if (scriptExtensions().contains(ext)) {
        result.add(scriptSignal(ext));
        return result;
    }

    const bool isExecutable = executableExtensions().contains(ext);
    const bool isDiskImage = diskImageExtensions().contains(ext);
    const bool isArchive = archiveExtensions().contains(ext);

    if (ext == "jar")
        result.add(Signal(Severity::caution, "Java program",
                          "Opening a .jar runs code. Only open it if you know exactly where it came from."));
    if (isArchive)
        result.add(Signal(Severity::info, "Archive", "Korvane checks the app inside as soon as it is extracted."));
    if (isDiskImage) {
        // Past the nesting limit an image's contents count as not looked into.
        if (!facts.contents && facts.imageToolMissing) {
            // Nothing here opens it: a caution would ask the user for a check no one can make.
        } else if (!facts.contents || depth >= DownloadFacts::maxContentsDepth) {
            result.add(Signal(Severity::caution, "Could not look inside this disk image",
                              "It may be encrypted or damaged. Treat it with care."));
        } else if (facts.contents->empty()) {
            result.add(Signal(Severity::caution, "Disk image contains no app",
                              "An installer disk image without an app is unusual."));
        } else {
            for (const DownloadFacts& item : *facts.contents) {
                const Assessment inner = analyzeAtDepth(item, depth + 1);
                for (const Signal& signal : inner.signals()) {
                    if (Text::startsWith(signal.title(), "Downloaded from")) continue;
                    result.add(signal.prefixed(item.fileName));
                }
            }
        }
    }

    if (isExecutable || isDiskImage || isArchive) {
        for (const KnownPublishers::NonExistentApp& app : KnownPublishers::nonExistentApps()) {
            if (!Text::contains(name, app.fragment)) continue;
            const std::string product(app.product);
            result.add(Signal(Severity::danger, product + " has no Mac app",
                              product + " works in the browser. An installer with this name is fake."));
        }
    }

    if (isExecutable && facts.signature) result.add(signatureSignals(*facts.signature, name));
    return result;
}

}  // namespace

Assessment analyze(const DownloadFacts& facts) { return analyzeAtDepth(facts, 0); }

Signal scriptSignal(std::string_view ext) {
    return Signal(Severity::danger, "Double clicking this runs a script",
                  std::string(ext) + " files execute commands directly. Fake meeting sites and fake fixes use them to "
                                     "install infostealers.");
}

Signal meetingAppSignal(Severity severity) {
    return Signal(severity, "Unknown meeting or interview app",
                  "Recruiters never need you to install a special app. Real interviews run on Zoom, Teams or Google "
                  "Meet, usually right in the browser. Malware campaigns in 2026 used names like Werkbit, Relay and "
                  "Teleglass.");
}

bool meetingLike(std::string_view name) { return containsAny(name, meetingWords()); }

std::vector<Signal> signatureSignals(const SignatureInfo& signature, std::string_view name) {
    std::vector<Signal> signals;
    const KnownPublisher* claimed = KnownPublishers::claimed(name);
    const bool meetingLike = DownloadAnalyzer::meetingLike(name);

    if (signature.isAdHoc) {
        signals.emplace_back(Severity::danger, "Not signed by a real developer", std::string(kRealSoftwareDetail));
    } else if (!signature.isSigned) {
        signals.emplace_back(Severity::danger, "Not signed by any developer", std::string(kRealSoftwareDetail));
    } else if (signature.gatekeeperAccepted == false) {
        signals.emplace_back(Severity::danger, "macOS would block this",
                             "Gatekeeper rejects it, usually because Apple has not notarized it or revoked the "
                             "certificate.");
    }
    const bool weak = signature.isAdHoc || !signature.isSigned;
    const std::optional<std::string> developer = signature.developerName();

    if (!claimed) {
        if (meetingLike) {
            const Severity severity =
                !weak && signature.gatekeeperAccepted == true ? Severity::caution : Severity::danger;
            signals.push_back(meetingAppSignal(severity));
        } else if (!weak && signature.gatekeeperAccepted == true) {
            signals.emplace_back(Severity::info,
                                 "Notarized by Apple, signed by " + developer.value_or("an identified developer"),
                                 "Notarization lowers the risk but is not a guarantee. Only open it if you expected "
                                 "this app.");
        }
        return signals;
    }

    const std::string product(claimed->product);
    bool genuine = false;
    if (!weak) {
        std::optional<std::string> listed;
        if (signature.teamID) listed = ThreatIntel::shared().product(*signature.teamID);
        genuine = (listed && equalIgnoringCase(*listed, product)) || claimed->matches(signature);
    }
    if (genuine) {
        std::string signer = developer ? *developer
                             : !claimed->organizations.empty() ? std::string(claimed->organizations.front())
                                                               : product;
        signals.emplace_back(Severity::info, "Genuine " + product + ", signed by " + signer,
                             signature.authority.value_or(""));
    } else {
        const std::string who =
            developer ? "It is signed by " + *developer + "." : std::string("It has no valid signature.");
        signals.emplace_back(Severity::danger, "Claims to be " + product + " but is not from them",
                             who + " Fake " + product + " installers are a common way to steal wallets and "
                                                        "passwords.");
    }
    return signals;
}

}  // namespace DownloadAnalyzer
}  // namespace korvane
