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
// Executable, script, disk-image and archive extensions plus "jar".
const ExtensionSet& watchedExtensions();

// Words that mark a meeting or hiring lure, in order.
const std::vector<std::string_view>& meetingWords();

Assessment analyze(const DownloadFacts& facts);

// The signals of a signature for a file whose lower-cased name (without extension, followed by a
// space and the bundle identifier) is name: at most two.
std::vector<Signal> signatureSignals(const SignatureInfo& signature, std::string_view name);

}  // namespace DownloadAnalyzer
}  // namespace korvane
