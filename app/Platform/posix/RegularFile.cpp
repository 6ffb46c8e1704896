// Reading a regular file through POSIX descriptors, shared by Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

// A descriptor of `file` when it is a regular file (opened without blocking, so a FIFO at the
// name fails at once), with its size; -1 otherwise.
int openRegular(const std::filesystem::path& file, std::uintmax_t& size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uintmax_t>(std::max<off_t>(info.st_size, 0));
    return fd;
}

}  // namespace

bool readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                     const std::function<void(std::string_view piece)>& consume) {
    std::uintmax_t size = 0;
    const int fd = openRegular(file, size);
    if (fd < 0) return false;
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

std::optional<std::string> readFileEnds(const std::filesystem::path& file, std::size_t limit) {
    std::string whole;
    if (readRegularFile(file, limit, [&](std::string_view piece) { whole.append(piece); })) return whole;
    // Larger than the limit: its two ends. A file that cannot be read gives nothing.
    const std::size_t half = limit / 2;
    std::string tail;
    std::uintmax_t skipped = 0;
    auto head = readRegularFileHead(file, half);
    if (!head || !readRegularFileTail(file, half, tail, &skipped) || skipped + tail.size() <= limit) return std::nullopt;
    return *head + "\n" + tail;
}

bool readRegularFileTail(const std::filesystem::path& file, std::uintmax_t lastBytes, std::string& out,
                         std::uintmax_t* skipped) {
    out.clear();
    if (skipped) *skipped = 0;
    std::uintmax_t size = 0;
    const int fd = openRegular(file, size);
    if (fd < 0) return false;
    const std::uintmax_t start = size > lastBytes ? size - lastBytes : 0;
    // Only the part asked for is read, whatever the file grows to meanwhile.
    out.resize(static_cast<std::size_t>(size - start));
    std::size_t filled = 0;
    bool ok = true;
    while (filled < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + filled, out.size() - filled, static_cast<off_t>(start + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;  // the file shrank: what was read is its end
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(ok ? filled : 0);
    if (ok && skipped) *skipped = start;
    return ok;
}

std::optional<std::string> readRegularFileHead(const std::filesystem::path& file, std::size_t maxBytes) {
    std::uintmax_t size = 0;
    const int fd = openRegular(file, size);
    if (fd < 0) return std::nullopt;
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
