#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

std::string privateWritePrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".korvane-";
}

bool writeFilePrivately(const std::filesystem::path& path, std::string_view bytes) {
    // mkstemp creates the file with mode 0600 and O_EXCL; rename() replaces whatever entry has the
    // name, a symbolic link included, without following it.
    std::string temporary = (path.parent_path() / (privateWritePrefix(path) + "XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = true;
    int error = 0;  // the first failure's errno, left in errno for the caller's log line
    const auto fail = [&] {
        if (ok) error = errno;
        ok = false;
    };
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            fail();
        else
            written += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) fail();
    if (::close(fd) != 0) fail();
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) fail();
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace korvane::Platform
