// Download origins on Linux: Chromium, Firefox and curl --xattr record the download address in
// user.xdg.origin.url and the page that offered it in user.xdg.referrer.url.
#include <sys/xattr.h>

#include <cerrno>
#include <optional>
#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

// One attribute's value, following symbolic links; nothing when absent, empty or unreadable.
std::optional<std::string> readAttribute(const std::filesystem::path& file, const char* name) {
    // The value can change between asking its size and reading it: try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = getxattr(file.c_str(), name, nullptr, 0);
        if (size < 1) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = getxattr(file.c_str(), name, value.data(), value.size());
        if (read > 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (read == 0 || errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

class XdgDownloadOrigins final : public DownloadOrigins {
public:
    Record read(const std::filesystem::path& file) override {
        Record record;
        for (const char* name : {"user.xdg.origin.url", "user.xdg.referrer.url"})
            if (auto value = readAttribute(file, name)) record.addresses.push_back(std::move(*value));
        return record;
    }
};

}  // namespace

DownloadOrigins& downloadOrigins() {
    static XdgDownloadOrigins instance;
    return instance;
}

}  // namespace korvane::Platform
