// The download analyzer's grading of Linux installers, launchers and programs. They carry no code
// signature, so what stands in for one is what the file would run (maintainer scripts, a launcher's
// command, a shell installer's text, graded by the command analyzer) and, for a file that claims a
// well-known product, whether it came from that product's own site.
#include "core/CommandAnalyzer.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/LinkAnalyzer.hpp"
#include "core/Path.hpp"

namespace korvane::DownloadAnalyzer {

namespace {

using Kind = InstallerFacts;

std::string kindForExtension(std::string_view ext) {
    if (ext == "deb") return std::string(Kind::debian);
    if (ext == "rpm") return std::string(Kind::rpm);
    if (ext == "appimage") return std::string(Kind::appImage);
    if (ext == "run" || ext == "bin") return std::string(Kind::shellInstaller);
    if (ext == "desktop") return std::string(Kind::launcher);
    if (ext == "flatpakref" || ext == "flatpakrepo") return std::string(Kind::flatpak);
    return {};
}

bool isPackage(std::string_view kind) { return kind == Kind::debian || kind == Kind::rpm; }
bool isProgram(std::string_view kind) { return kind == Kind::appImage || kind == Kind::elf; }

// The command analyzer's warnings on each script the installer runs, titled with the script's name.
void addScriptWarnings(Assessment& result, const InstallerFacts& installer) {
    for (const InstallerFacts::Script& script : installer.scripts)
        for (const Signal& warning : CommandAnalyzer::analyze(script.text).warnings())
            result.add(warning.prefixed(script.name));
}

// A launcher whose name ends like a document's ("invoice.pdf"): opening it runs its command.
void addDisguise(Assessment& result, const DownloadFacts& facts) {
    std::vector<std::string> names = {std::string(Path::deletingExtension(facts.fileName))};
    if (facts.installer && facts.installer->displayName) names.push_back(*facts.installer->displayName);
    for (const std::string& name : names) {
        const std::string trimmed(Text::trimmed(name));
        const std::string ext = Text::lowercased(Path::extension(trimmed));
        if (!documentExtensions().contains(ext)) continue;
        result.add(Signal(Severity::danger, "Launcher disguised as a document",
                          "Its name ends in ." + ext + " but it is a program launcher: opening it runs a command, "
                          "not a document viewer."));
        return;
    }
}

// Where a claimed product's installer came from decides whether it is genuine; an unclaimed one is
// graded by its meeting words and, for a program, by having no signature at all.
void addClaim(Assessment& result, const DownloadFacts& facts, std::string_view kind, std::string_view name) {
    const std::string origin = facts.origins.empty() ? std::string() : facts.origins.front();
    if (const KnownPublisher* claimed = KnownPublishers::claimed(name)) {
        const std::string product(claimed->product);
        const std::string host = LinkAnalyzer::hostOf(origin);
        if (!origin.empty() && claimed->servedFrom(origin)) {
            result.add(Signal(Severity::info, "Genuine " + product + ", from " + host, origin));
            return;
        }
        const std::string where = origin.empty() || host.empty()
                                      ? std::string("Korvane cannot tell where it came from.")
                                      : "It was downloaded from " + host + ", not from " + product + "'s own site.";
        result.add(Signal(Severity::danger, "Claims to be " + product + " but is not from them",
                          where + " Fake " + product + " installers are a common way to steal wallets and passwords."));
        return;
    }
    if (meetingLike(name)) {
        result.add(meetingAppSignal(Severity::danger));
    } else if (isProgram(kind)) {
        result.add(Signal(Severity::caution, "Program without a developer signature",
                          "Linux programs carry no signature Korvane can check. Only run it if you know exactly "
                          "where it came from."));
    } else if (isPackage(kind) && facts.installer && facts.installer->packageName) {
        const InstallerFacts& package = *facts.installer;
        std::string title = "Package " + *package.packageName;
        if (package.maintainer) title += " from " + *package.maintainer;
        result.add(Signal(Severity::info, title, package.homepage.value_or("")));
    }
}

void addNonExistentApps(Assessment& result, std::string_view name) {
    for (const KnownPublishers::NonExistentApp& app : KnownPublishers::nonExistentApps()) {
        if (!Text::contains(name, app.fragment)) continue;
        const std::string product(app.product);
        result.add(Signal(Severity::danger, product + " has no Mac app",
                          product + " works in the browser. An installer with this name is fake."));
    }
}

// A Flatpak reference installs from the addresses it names: each graded as a link.
void addSources(Assessment& result, const DownloadFacts& facts) {
    if (!facts.installer || facts.installer->links.empty()) {
        result.add(Signal(Severity::caution, "Could not read this Flatpak reference",
                          "It names no source to install from. Do not open it."));
        return;
    }
    for (const std::string& link : facts.installer->links)
        for (const Signal& warning : LinkAnalyzer::analyze(link).assessment.warnings())
            if (!Text::startsWith(warning.title(), "Link downloads a file")) result.add(warning.prefixed("Installs from"));
    const std::string& first = facts.installer->links.front();
    result.add(Signal(Severity::info, "Installs from " + LinkAnalyzer::hostOf(first), first));
}

}  // namespace

std::string installerKind(const DownloadFacts& facts) {
    if (facts.installer && !facts.installer->kind.empty()) return facts.installer->kind;
    return kindForExtension(facts.fileExtension());
}

const ExtensionSet& documentExtensions() {
    static const ExtensionSet set = {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp",
                                     "rtf", "txt", "csv", "jpg", "jpeg", "png", "gif", "mp4", "mov", "mp3"};
    return set;
}

std::vector<Signal> installerSignals(const DownloadFacts& facts, std::string_view kind, std::string_view name) {
    Assessment result;
    if (kind == Kind::flatpak) {
        addSources(result, facts);
        return result.signals();
    }
    if (kind == Kind::shellInstaller || kind == Kind::launcher) {
        const std::string ext = facts.fileExtension();
        result.add(scriptSignal(ext.empty() ? std::string(kind) : ext));
    }
    if (kind == Kind::launcher) addDisguise(result, facts);
    if (isPackage(kind) && !facts.installer)
        result.add(Signal(Severity::caution, "Could not read this package",
                          "It may be damaged or not a real package. Do not install it."));
    if (facts.installer) addScriptWarnings(result, *facts.installer);
    addNonExistentApps(result, name);
    addClaim(result, facts, kind, name);
    return result.signals();
}

}  // namespace korvane::DownloadAnalyzer
