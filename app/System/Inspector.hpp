// Gathers facts about a file on disk for the analyzers: its code signature and Gatekeeper verdict,
// an installer package's signature, the addresses it was downloaded from, the programs inside a
// disk image and its SHA-256 digest. Stateless; every operation blocks while the system's tools run,
// never throws, and may run on several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Platform/Platform.hpp"
#include "core/DownloadAnalyzer.hpp"
#include "core/LaunchItemFacts.hpp"
#include "core/SignatureInfo.hpp"

namespace korvane::Inspector {

// The tools run and their time limits (seconds).
struct Tools {
    std::string codesign = "/usr/bin/codesign";
    std::string spctl = "/usr/sbin/spctl";
    std::string pkgutil = "/usr/sbin/pkgutil";
    std::string hdiutil = "/usr/bin/hdiutil";
    // Linux package tools; rpm is optional (without it only a package's lead is read).
    std::string dpkgDeb = "/usr/bin/dpkg-deb";
    std::string rpm = "/usr/bin/rpm";
    // Where disk images get their randomly named mount points: the user's temporary folder.
    std::filesystem::path temporaryDirectory = defaultTemporaryDirectory();

    double codesignTimeout = 20;
    double spctlTimeout = 30;
    double pkgutilTimeout = 20;
    double attachTimeout = 60;
    double detachTimeout = 30;
    double dpkgTimeout = 20;

    // The four tools under folder (folder/codesign, folder/spctl, …), the rest as by default.
    static Tools inFolder(const std::filesystem::path& folder);
    static std::filesystem::path defaultTemporaryDirectory();
};

// Files of this size or larger get no digest.
inline constexpr std::uintmax_t digestSizeLimit = 200'000'000;

// The code signature from codesign's report; with assessGatekeeper, spctl's verdict on running it.
SignatureInfo codeSignature(const std::filesystem::path& file, bool assessGatekeeper, const Tools& tools = {});
// An installer package's signature from pkgutil's report, and spctl's verdict on installing it.
SignatureInfo packageSignature(const std::filesystem::path& file, const Tools& tools = {});
// The addresses the file was downloaded from, download address first; empty when unknown.
std::vector<std::string> whereFroms(const std::filesystem::path& file);
// The addresses in a record of the platform's download origins: a stored property list must be an
// array of texts (anything else gives none), plain texts follow; empty texts are dropped.
std::vector<std::string> originsFrom(const Platform::DownloadOrigins::Record& record);
// The programs, packages and scripts inside a disk image (top level of each volume and one folder
// below); nothing when the image cannot be mounted or read. Every volume mounted is detached again
// before returning.
std::optional<std::vector<DownloadFacts>> diskImageContents(const std::filesystem::path& image,
                                                            const Tools& tools = {});
// What a Linux installer, launcher or program says about itself (InstallerFacts), read without
// running it: by extension for packages, launchers and Flatpak references, by the first bytes for
// programs and shell installers. Nothing for any other file, or a package that does not read.
std::optional<InstallerFacts> installerFacts(const std::filesystem::path& file, const Tools& tools = {});
// Whether the file is an ELF program (whatever its name).
bool isProgram(const std::filesystem::path& file);
// Everything the download analyzer grades about one downloaded file.
DownloadFacts downloadFacts(const std::filesystem::path& file, const Tools& tools = {});

// The facts of one launch agent or daemon property list as the persistence monitor gathers them:
// the property list (an unreadable one counts as an empty dictionary), whether its program exists
// (a leading "~" stands for home), and for an existing program that is not a script interpreter its
// code signature without asking Gatekeeper.
LaunchItemFacts launchItemFacts(const std::filesystem::path& plist, std::string_view home, const Tools& tools = {});

// CFBundleIdentifier of an application bundle's Contents/Info.plist; nothing when absent or empty.
std::optional<std::string> bundleIdentifier(const std::filesystem::path& bundle);
// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read in pieces; nothing when the
// file cannot be read or holds digestSizeLimit bytes or more.
std::optional<std::string> sha256(const std::filesystem::path& file);

}  // namespace korvane::Inspector
