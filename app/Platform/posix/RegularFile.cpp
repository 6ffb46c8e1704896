// Reading a regular file through POSIX descriptors, shared by Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

bool readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                     const std::function<void(std::string_view piece)>& consume) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(std::max<off_t>(info.st_size, 0));
    if (size > maxBytes) {
        ::close(fd);
        return false;
    }
    // Large enough for a small file in one read, at most 1 MiB at a time for a large one.
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uintmax_t>(size + 1, 4096, 1 << 20)));
    std::uintmax_t total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        total += static_cast<std::uintmax_t>(std::max<ssize_t>(n, 0));
        if (n < 0 || total > maxBytes) {
            ok = false;
            break;
        }
        consume(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // A short read once the size the file had when opened is reached is its end; asking again
        // would only return the end of file (a file walk reads tens of thousands of small files).
        if (static_cast<std::size_t>(n) < buffer.size() && total >= size) break;
    }
    ::close(fd);
    return ok;
}

std::optional<std::string> readRegularFileHead(const std::filesystem::path& file, std::size_t maxBytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string head(maxBytes, '\0');
    std::size_t total = 0;
    while (total < maxBytes) {
        const ssize_t n = ::read(fd, head.data() + total, maxBytes - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(total);
    return head;
}

}  // namespace korvane::Platform
