/*
 * Facts about files on disk are gathered here by running the system tools named in Tools through
 * Shell::run and reading their text reports line by line. downloadFacts picks the route by
 * extension: an application bundle gets its identifier and code signature, a package gets its
 * package signature, a disk image is mounted read-only and each item on it goes through itemFacts,
 * and any other file goes to installerFacts. A Detacher owns the mount points of one image, so
 * they are detached however diskImageContents returns. launchItemFacts and sha256 serve the
 * persistence monitor and the download analyzer with the same helpers.
 */
#include "app/System/Inspector.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/Platform/Platform.hpp"
#include "app/System/PropertyList.hpp"
#include "app/System/Shell.hpp"
#include "core/Core.hpp"
#include "core/Crypto.hpp"
#include "core/Path.hpp"
#include "core/PersistenceAnalyzer.hpp"

namespace korvane::Inspector {
namespace fs = std::filesystem;

namespace {

// A tool's report: standard output, a line feed, standard error, as text.
std::string report(const Shell::Result& r) {
    // Both streams are searched as one text, so a key found on either counts; the line feed keeps
    // the last output line apart from the first error line.
    return r.out() + "\n" + r.err();
}

// The report's lines without the empty ones.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Using <= lets a last line without a line feed be taken; "a\n\nb" gives "a" and "b", and
    // empty text gives nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Only spaces and tabs are removed, so "  1. X\t" becomes "1. X"; a line of blanks alone becomes
// empty.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lowerExtension(std::string_view path) {
    // Lower-cased so that "Foo.APP" compares equal to "app".
    return Text::lowercased(Path::extension(path));
}

// Each mount point collected is detached when the operation ends, whatever happened before.
class Detacher {
public:
    explicit Detacher(const Tools& tools) : tools_(tools) {}
    // Each volume is forced off with hdiutil and the result is ignored; a failed detach does not
    // stop the others.
    ~Detacher() {
        for (const std::string& mountPoint : mountPoints)
            Shell::run(tools_.hdiutil, {"detach", mountPoint, "-force"}, std::nullopt, tools_.detachTimeout);
    }
    // Copying is deleted because a copy would detach the same volumes a second time.
    Detacher(const Detacher&) = delete;
    Detacher& operator=(const Detacher&) = delete;
    std::vector<std::string> mountPoints;

private:
    // Held by reference, so the Tools must live longer than the Detacher.
    const Tools& tools_;
};

// A folder's entries in name order; an unreadable folder has none.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> result;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error ends the listing quietly, and the entries read before it are kept.
    for (; !ec && it != end; it.increment(ec)) result.push_back(it->path());
    std::sort(result.begin(), result.end());
    return result;
}

// Decides whether one item of a mounted volume is worth reporting: bundles and packages with their
// signatures, scripts by name, and other files only when some execute bit is set.
std::optional<DownloadFacts> itemFacts(const fs::path& entry, const Tools& tools) {
    const std::string name = entry.filename().string();
    const std::string ext = lowerExtension(name);
    DownloadFacts facts;
    facts.fileName = name;
    if (ext == "app") {
        facts.bundleIdentifier = bundleIdentifier(entry);
        facts.signature = codeSignature(entry, true, tools);
        return facts;
    }
    if (ext == "pkg" || ext == "mpkg") {
        facts.signature = packageSignature(entry, tools);
        return facts;
    }
    // Scripts are checked before hidden names, so ".setup.sh" is still reported.
    if (DownloadAnalyzer::scriptExtensions().contains(ext)) return facts;
    if (name.starts_with('.')) return std::nullopt;
    std::error_code ec;
    const fs::file_status status = fs::status(entry, ec);
    // fs::status follows links, so a broken link or a link to a folder is dropped here.
    if (ec || !fs::exists(status) || fs::is_directory(status)) return std::nullopt;
    constexpr auto anyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if ((status.permissions() & anyExecute) == fs::perms::none) return std::nullopt;
    // A bare executable runs like a script when opened.
    facts.fileName = name + ".command";
    return facts;
}

}  // namespace

fs::path Tools::defaultTemporaryDirectory() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    // When the system gives no temporary folder, /tmp is used.
    return ec ? fs::path("/tmp") : folder;
}

Tools Tools::inFolder(const fs::path& given) {
    // Tools are started by absolute path only: a folder named relative to the working folder is
    // made whole, or every tool would fail to start and every file would look unsigned.
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec);
    // If the path cannot be made absolute, it is used as given.
    const fs::path& folder = ec ? given : absolute;
    Tools tools;
    tools.codesign = (folder / "codesign").string();
    tools.spctl = (folder / "spctl").string();
    tools.pkgutil = (folder / "pkgutil").string();
    tools.hdiutil = (folder / "hdiutil").string();
    return tools;
}

SignatureInfo codeSignature(const fs::path& file, bool assessGatekeeper, const Tools& tools) {
    const Shell::Result r =
        Shell::run(tools.codesign, {"-dv", "--verbose=2", file.string()}, std::nullopt, tools.codesignTimeout);
    const std::string text = report(r);
    // A failing run counts as unsigned only when no Identifier= line came out, so a partial report
    // is still read.
    if (Text::contains(text, "not signed at all") || (r.status != 0 && !Text::contains(text, "Identifier=")))
        return SignatureInfo::unsignedFile();

    SignatureInfo info;
    info.isSigned = true;
    for (std::string_view line : lines(text)) {
        if (line.starts_with("Identifier=")) {
            // 11 is the length of "Identifier="; 15 and 10 below are the lengths of
            // "TeamIdentifier=" and "Authority=".
            info.identifier = std::string(line.substr(11));
        } else if (line.starts_with("TeamIdentifier=")) {
            const std::string_view team = line.substr(15);
            if (team == "not set") {
                info.teamID.reset();
            } else {
                info.teamID = std::string(team);
            }
        } else if (line.starts_with("Authority=")) {
            // Only the first Authority line is kept.
            if (!info.authority) info.authority = std::string(line.substr(10));
        }
        if (line.starts_with("Signature=adhoc") || Text::contains(line, "flags=0x2(adhoc)") ||
            Text::contains(line, "(adhoc"))
            info.isAdHoc = true;
    }
    // A signature naming neither team nor authority is graded as ad hoc.
    if (!info.teamID && !info.authority) info.isAdHoc = true;

    if (assessGatekeeper) {
        const Shell::Result g =
            Shell::run(tools.spctl, {"-a", "-vv", "-t", "exec", file.string()}, std::nullopt, tools.spctlTimeout);
        // "Notarized" in the report sets notarized, an acceptance without it clears it, and a
        // rejection without it leaves the field as it was.
        info.gatekeeperAccepted = g.status == 0;
        if (Text::contains(report(g), "Notarized")) {
            info.notarized = true;
        } else if (g.status == 0) {
            info.notarized = false;
        }
    }
    return info;
}

SignatureInfo packageSignature(const fs::path& file, const Tools& tools) {
    const Shell::Result r =
        Shell::run(tools.pkgutil, {"--check-signature", file.string()}, std::nullopt, tools.pkgutilTimeout);
    const std::string text = report(r);
    if (Text::contains(text, "Status: no signature") || (r.status != 0 && !Text::contains(text, "Status: signed")))
        return SignatureInfo::unsignedFile();

    SignatureInfo info;
    info.isSigned = true;
    for (std::string_view raw : lines(text)) {
        const std::string_view line = trimBlanks(raw);
        // The first numbered certificate is taken. For "1. Developer ID Installer: Name
        // (ABCDE12345)" the team is the text in the last parentheses, "ABCDE12345".
        if (line.starts_with("1. ") && !info.authority) {
            info.authority = std::string(line.substr(3));
            const auto open = info.authority->rfind('(');
            const auto close = info.authority->rfind(')');
            if (open != std::string::npos && close != std::string::npos && open < close)
                info.teamID = info.authority->substr(open + 1, close - open - 1);
        } else if (line.starts_with("Notarization:")) {
            // Any Notarization line without "trusted" marks the package as not notarized.
            info.notarized = Text::contains(line, "trusted");
        }
    }
    // Unlike codeSignature, packages are always checked with spctl, using the install assessment
    // type.
    const Shell::Result g =
        Shell::run(tools.spctl, {"-a", "-vv", "-t", "install", file.string()}, std::nullopt, tools.spctlTimeout);
    info.gatekeeperAccepted = g.status == 0;
    return info;
}

std::vector<std::string> whereFroms(const fs::path& file) {
    return originsFrom(Platform::downloadOrigins().read(file));
}

// A property list that is not an array, or any item in it that is not a text, empties the whole
// result, including the plain addresses, because it returns before they are added.
std::vector<std::string> originsFrom(const Platform::DownloadOrigins::Record& record) {
    std::vector<std::string> origins;
    if (record.propertyList) {
        const auto value = PropertyList::decode(*record.propertyList);
        const auto* array = value ? value->asArray() : nullptr;
        if (!array) return {};
        for (const PlistValue& item : *array) {
            const std::string* text = item.asString();
            if (!text) return {};
            origins.push_back(*text);
        }
    }
    for (const std::string& address : record.addresses) origins.push_back(Text::validUTF8(address));
    // Empty texts are dropped after both sources are merged.
    std::erase_if(origins, [](const std::string& o) { return o.empty(); });
    return origins;
}

std::optional<std::vector<DownloadFacts>> diskImageContents(const fs::path& image, const Tools& tools) {
    // The image is attached read-only at a random point under temporaryDirectory. "Y\n" on
    // standard input answers an agreement prompt, and -plist asks for the list of mounted
    // entities.
    const Shell::Result r = Shell::run(tools.hdiutil,
                                       {"attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify", "-mountrandom",
                                        tools.temporaryDirectory.string(), "-plist", image.string()},
                                       std::string("Y\n"), tools.attachTimeout);
    // A failed attach gives nothing, and no Detacher exists yet because nothing was mounted.
    if (r.status != 0) return std::nullopt;
    std::string_view output = r.stdout;
    // An agreement text may come before the property list.
    if (Text::isValidUTF8(output))
        if (const auto xml = output.find("<?xml"); xml != std::string_view::npos) output.remove_prefix(xml);

    // Created before parsing, so every return from here on detaches whatever mount points were
    // recorded.
    Detacher detacher(tools);
    const auto plist = PropertyList::decode(output);
    const PlistValue* entities = plist ? plist->find("system-entities") : nullptr;
    const PlistValue::Array* list = entities ? entities->asArray() : nullptr;
    if (!list) return std::nullopt;
    // Every volume that was mounted is detached, even when the list is not all dictionaries.
    bool allDictionaries = true;
    // Mount points of the dictionary entries are recorded first, so a malformed list still has its
    // volumes detached before returning nothing.
    for (const PlistValue& entity : *list) {
        if (!entity.asDictionary()) {
            allDictionaries = false;
            continue;
        }
        if (const PlistValue* mountPoint = entity.find("mount-point"))
            if (const std::string* text = mountPoint->asString()) detacher.mountPoints.push_back(*text);
    }
    if (!allDictionaries) return std::nullopt;

    std::vector<DownloadFacts> result;
    for (const std::string& mountPoint : detacher.mountPoints) {
        std::vector<fs::path> items = entries(mountPoint);
        // The count is fixed first, so folders appended below are not opened in turn; the search
        // goes one level deep only.
        const std::size_t topLevel = items.size();
        for (std::size_t k = 0; k < topLevel; ++k) {
            // One folder level deeper; bundles have an extension and are not opened. A symbolic
            // link to a folder (such as the usual link to /Applications) is not followed.
            std::error_code ec;
            const fs::path folder = items[k];
            // symlink_status sees a link as a link, so a link to /Applications is not entered. A
            // folder with an extension, such as "Foo.app", is a bundle and stays closed.
            if (fs::is_directory(fs::symlink_status(folder, ec)) &&
                Path::extension(folder.filename().string()).empty()) {
                for (fs::path& inner : entries(folder)) items.push_back(std::move(inner));
            }
        }
        // Top-level items and the items one level down are all classified by itemFacts in the same
        // way.
        for (const fs::path& item : items)
            if (auto facts = itemFacts(item, tools)) result.push_back(std::move(*facts));
    }
    return result;
}

DownloadFacts downloadFacts(const fs::path& file, const Tools& tools) {
    const std::string path = file.string();
    const std::string ext = lowerExtension(path);
    DownloadFacts facts;
    facts.fileName = std::string(Path::lastComponent(path));
    facts.origins = whereFroms(file);
    // A bundle is a folder, so it gets no digest and no origin-based installer reading beyond its
    // signature.
    if (ext == "app") {
        facts.bundleIdentifier = bundleIdentifier(file);
        facts.signature = codeSignature(file, true, tools);
        return facts;
    }
    facts.sha256 = sha256(file);
    if (ext == "pkg" || ext == "mpkg") {
        facts.signature = packageSignature(file, tools);
    } else if (DownloadAnalyzer::diskImageExtensions().contains(ext)) {
        // Without the tool that opens images the contents are not looked for at all.
        if (::access(tools.hdiutil.c_str(), X_OK) == 0)
            facts.contents = diskImageContents(file, tools);
        else
            facts.imageToolMissing = true;
    } else {
        // Any other file goes to the Linux installer readers, which may give nothing.
        facts.installer = installerFacts(file, tools);
    }
    return facts;
}

LaunchItemFacts launchItemFacts(const fs::path& plist, std::string_view home, const Tools& tools) {
    const auto value = PropertyList::read(plist);
    LaunchItemFacts facts = LaunchItemFacts::from(value ? *value : PlistValue(), plist.string());
    if (!facts.programPath) return facts;
    std::string program = *facts.programPath;
    // "~" and "~/…" stand for the home folder, as the persistence analyzer reads them; "~name" is
    // left as written rather than glued to this user's home.
    if (program == "~" || program.starts_with("~/")) program = std::string(home) + program.substr(1);
    std::error_code ec;
    // A missing program, or one whose existence cannot be checked, leaves programExists unset and
    // no signature.
    if (!fs::exists(program, ec)) return facts;
    facts.programExists = true;
    // Gatekeeper is not asked, so only codesign runs for launch items.
    if (!PersistenceAnalyzer::isInterpreter(program)) facts.programSignature = codeSignature(program, false, tools);
    return facts;
}

std::optional<std::string> bundleIdentifier(const fs::path& bundle) {
    const auto info = PropertyList::read(bundle / "Contents" / "Info.plist");
    const PlistValue* identifier = info ? info->find("CFBundleIdentifier") : nullptr;
    const std::string* text = identifier ? identifier->asString() : nullptr;
    // An empty identifier is treated like a missing one.
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

std::optional<std::string> sha256(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // The size read first turns away files that are too large before any byte is hashed.
    if (ec || size >= digestSizeLimit) return std::nullopt;
    // A file swapped for a pipe after the size was read neither hangs the call nor reads as empty,
    // and one that grows past the limit while being read gets no digest either.
    Crypto::Sha256 digest;
    // At most digestSizeLimit - 1 bytes are read, so a file that reached the limit fails the read
    // and gets no digest.
    if (!Platform::readRegularFile(file, digestSizeLimit - 1,
                                   [&](std::string_view piece) { digest.update(piece.data(), piece.size()); }))
        return std::nullopt;
    return digest.finalHex();
}

}  // namespace korvane::Inspector
