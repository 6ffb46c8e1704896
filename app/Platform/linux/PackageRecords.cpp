// dpkg's own record of an installed package: which package lists a file (info/<package>.list),
// the MD5 it recorded for each file (info/<package>.md5sums) and the package's version and
// maintainer (status). Read directly, below a root, so the record of a test's own tree is read the
// same way as the system's.
#include <algorithm>
#include <system_error>

#include "app/Platform/Platform.hpp"
#include "core/Core.hpp"
#include "core/Crypto.hpp"

namespace korvane::Platform::InstalledApps {
namespace fs = std::filesystem;

namespace {

// dpkg's database files are text of modest size; the status file of a large system is a few MiB.
constexpr std::uintmax_t kDatabaseLimit = 64u << 20;

std::string readAll(const fs::path& file) {
    std::string text;
    readRegularFile(file, kDatabaseLimit, [&](std::string_view piece) { text.append(piece); });
    return text;
}

// Calls each(line) for every line of the text until it returns true.
template <typename Each>
bool anyLine(std::string_view text, Each each) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (each(text.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// The file's path as dpkg lists it: absolute, as if root were "/".
std::string listed(const fs::path& root, const fs::path& file) {
    return "/" + file.lexically_relative(root).generic_string();
}

std::optional<std::string> fileMd5(const fs::path& file) {
    Crypto::Md5 md5;
    if (!readRegularFile(file, ~std::uintmax_t{0}, [&](std::string_view piece) { md5.update(piece.data(), piece.size()); }))
        return std::nullopt;
    return md5.finalHex();
}

// The status paragraph of a package: its Version and Maintainer.
void readStatus(const fs::path& root, PackageRecord& record) {
    const std::string status = readAll(root / "var/lib/dpkg/status");
    bool inPackage = false;
    anyLine(status, [&](std::string_view line) {
        if (line.empty()) {
            if (inPackage && record.version) return true;
            inPackage = false;
        } else if (line.starts_with("Package: ")) {
            inPackage = Text::trimmed(line.substr(9)) == record.package;
        } else if (inPackage && line.starts_with("Version: ")) {
            record.version = std::string(Text::trimmed(line.substr(9)));
        } else if (inPackage && line.starts_with("Maintainer: ")) {
            record.maintainer = std::string(Text::trimmed(line.substr(12)));
        }
        return false;
    });
}

}  // namespace

std::optional<PackageRecord> debianRecord(const fs::path& root, const fs::path& program,
                                          const std::vector<fs::path>& files) {
    const fs::path info = root / "var/lib/dpkg/info";
    const std::string wanted = listed(root, program);
    std::error_code ec;
    std::vector<fs::path> lists;
    for (fs::directory_iterator it(info, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".list") lists.push_back(it->path());
    std::sort(lists.begin(), lists.end());
    for (const fs::path& list : lists) {
        if (!anyLine(readAll(list), [&](std::string_view line) { return line == wanted; })) continue;
        PackageRecord record;
        const std::string stem = list.stem().string();  // "name" or "name:arch"
        record.package = stem.substr(0, stem.find(':'));
        readStatus(root, record);
        // md5sums lists paths without their leading "/".
        const std::string sums = readAll(fs::path(list).replace_extension(".md5sums"));
        record.filesMatch = std::all_of(files.begin(), files.end(), [&](const fs::path& file) {
            const std::string path = listed(root, file).substr(1);
            std::optional<std::string> recorded;
            anyLine(sums, [&](std::string_view line) {
                const std::size_t gap = line.find("  ");
                if (gap == std::string_view::npos || line.substr(gap + 2) != path) return false;
                recorded = std::string(line.substr(0, gap));
                return true;
            });
            return recorded && fileMd5(file) == recorded;
        });
        return record;
    }
    return std::nullopt;
}

}  // namespace korvane::Platform::InstalledApps
