// Grades the facts gathered about one downloaded file (or one item inside a disk image): file
// types that run code, unsigned or ad hoc signatures, apps that claim a well-known publisher but
// are not signed by it, meeting and hiring lures, apps that do not exist for the Mac, known
// malware digests and the addresses the file came from.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Core.hpp"
#include "core/InstallerFacts.hpp"
#include "core/KnownPublishers.hpp"
#include "core/SignatureInfo.hpp"

namespace korvane {

struct DownloadFacts {
    std::string fileName;                              // with its extension
    std::optional<std::string> bundleIdentifier;
    std::vector<std::string> origins;                  // download address first, then the referring page
    std::optional<SignatureInfo> signature;            // absent when not gathered
    std::optional<std::vector<DownloadFacts>> contents;  // a disk image's items; absent when it did not open
    std::optional<std::string> sha256;                 // 64 lower-case hexadecimal digits
    // A Linux installer, launcher or program: what it says about itself; absent for other files.
    std::optional<InstallerFacts> installer;
    // A disk image that no tool on this system opens: its contents were not looked for, so their
    // absence says nothing about the image.
    bool imageToolMissing = false;

    // Deepest nesting of contents the JSON form accepts and the analysis looks into.
    static constexpr std::size_t maxContentsDepth = 16;

    // The extension of fileName's last path component, lower-cased; empty when there is none.
    std::string fileExtension() const;

    bool operator==(const DownloadFacts&) const = default;

    // Keys are the field names; optional fields are omitted when absent.
    nlohmann::json toJson() const;
    // fileName required; origins absent or null means none; other optional keys absent or null mean
    // absent; signature in the SignatureInfo form; contents an array of objects of this same form,
    // nested at most maxContentsDepth deep. Wrong types are a DecodeError naming the place.
    static DownloadFacts fromJson(const nlohmann::json& j);
};

namespace DownloadAnalyzer {

using ExtensionSet = std::unordered_set<std::string_view>;

// All lower case, without the dot.
const ExtensionSet& executableExtensions();
const ExtensionSet& scriptExtensions();
const ExtensionSet& diskImageExtensions();
const ExtensionSet& archiveExtensions();
const ExtensionSet& partialExtensions();
// Linux installers, launchers and programs: deb, rpm, appimage, run, bin, desktop, flatpakref,
// flatpakrepo.
const ExtensionSet& linuxInstallerExtensions();
// Executable, script, disk-image, archive and Linux installer extensions plus "jar".
const ExtensionSet& watchedExtensions();
// The installer kind (an InstallerFacts kind name) the facts are graded as: the gathered kind, else
// the one the extension names; empty for every other file.
std::string installerKind(const DownloadFacts& facts);
// Extensions of documents a launcher's name pretends to be ("pdf", "docx" …).
const ExtensionSet& documentExtensions();

// Words that mark a meeting or hiring lure, in order.
const std::vector<std::string_view>& meetingWords();

Assessment analyze(const DownloadFacts& facts);

// The signals of a signature for a file whose lower-cased name (without extension, followed by a
// space and the bundle identifier) is name: at most two.
std::vector<Signal> signatureSignals(const SignatureInfo& signature, std::string_view name);

// "Double clicking this runs a script", its detail naming the extension.
Signal scriptSignal(std::string_view ext);
// "Unknown meeting or interview app" at the given severity.
Signal meetingAppSignal(Severity severity);
// Whether the lower-cased name holds a meeting word.
bool meetingLike(std::string_view name);

// The signals of a Linux installer of the given kind, whose lower-cased name also holds the names
// it gives itself (package name, maintainer, desktop entry name). Linux programs carry no
// signature: where the Mac reads a signature, these read the scripts the installer runs and
// whether a product it claims came from that product's own site.
std::vector<Signal> installerSignals(const DownloadFacts& facts, std::string_view kind, std::string_view name);

}  // namespace DownloadAnalyzer
}  // namespace korvane
