// Grades a text that may be a shell command: scripts piped from the internet into a shell,
// decoded payloads, fake password dialogs, Gatekeeper switched off, keychain dumps, loaders in
// script languages and commands that pretend to install a well-known product.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/Core.hpp"
#include "core/PatternScan.hpp"

namespace korvane::CommandAnalyzer {

// One pattern of the rule table.
struct Rule {
    Rx::Regex regex;         // case-insensitive ICU pattern
    Signal signal;           // added when the pattern matches anywhere in the text
    bool remoteExec;         // a match means code from the internet runs at once
    bool needsShellContext;  // only tried when the text looks like a shell command
};

// A product whose fake installers are spread by pasted commands.
struct InstallerBrand {
    std::string_view name;                        // used in messages
    std::vector<std::string_view> tokens;         // lower-case fragments of the lower-cased command
    std::vector<std::string_view> officialHosts;  // lower-case host, optionally "/" path prefix; first is named
};

// The tables and patterns, built once on first use and only read afterwards.
const std::vector<Rule>& rules();
const std::vector<InstallerBrand>& installerBrands();
const std::vector<std::string_view>& trustedInstallerPrefixes();
const Rx::Regex& downloadRegex();
const Rx::Regex& launchRegex();
const Rx::Regex& shellStartRegex();
const Rx::Regex& shellOperatorRegex();
const Rx::Regex& urlInCommandRegex();

// The whole analysis. Any text is accepted, several lines included; it is not trimmed. Lines
// continued with a backslash are read joined, as the shell reads them.
Assessment analyze(std::string_view command);

// True when the text starts like a shell command or holds a shell operator.
bool looksLikeShell(std::string_view text);
bool looksLikeShell(const Rx::Subject& text);

namespace detail {
// Whether rule `index` matches anywhere in the text. Rules whose patterns backtrack badly on
// long texts are answered by an equivalent linear scan; the rest run their pattern.
bool ruleMatches(std::size_t index, const Rx::Subject& text);
bool ruleMatches(std::size_t index, const Rx::Subject& text, const PatternScan::Words& words);
// The same question answered by the rule's pattern alone (the reference the scans must equal).
bool rulePatternMatches(std::size_t index, const Rx::Subject& text);
// "(curl|wget)[^|\n]*\$\((echo|printf)[^)]*base64\s+(-d|-D|--decode)\s*\)": a download whose
// address comes from a decoding substitution; by linear scan and by the pattern itself.
bool decodedDownloadArgument(const Rx::Subject& text);
bool decodedDownloadArgumentByPattern(const Rx::Subject& text);
// "base64\s+(-d|-D|--decode)\s*\)?\s*\|\s*(curl|wget)": decoded text handed to a downloader; by
// a linear search and by the pattern itself.
bool decodedIntoDownloader(const Rx::Subject& text);
bool decodedIntoDownloaderByPattern(const Rx::Subject& text);
}  // namespace detail

}  // namespace korvane::CommandAnalyzer
