// The process list on Linux: read straight from /proc, so that listing the processes every second
// starts no process and reads two small files per process.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "app/Platform/linux/ProcFolder.hpp"

namespace korvane::Platform {
namespace {

// Command lines longer than this are cut; the kernel's own limit on arguments is of this order.
constexpr std::size_t kMaxCommandLine = 4u << 20;

// Reads a whole (small, pseudo) file into `out`, at most `limit` bytes. False when it cannot be
// opened or read.
bool readWhole(int folder, const char* name, std::string& out, std::size_t limit) {
    out.clear();
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    bool ok = true;
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), limit - out.size()));
    }
    ::close(fd);
    return ok;
}

bool isNumber(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

class LinuxProcessList final : public ProcessList {
public:
    std::vector<Process> list() override { return readProcFolder("/proc"); }
};

}  // namespace

std::vector<ProcessList::Process> readProcFolder(const std::filesystem::path& proc) {
    std::vector<ProcessList::Process> result;
    DIR* folder = ::opendir(proc.c_str());
    if (!folder) return result;
    std::string stat;
    std::string commandLine;
    while (const dirent* entry = ::readdir(folder)) {
        if (!isNumber(entry->d_name)) continue;
        const int processFolder = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processFolder < 0) continue;
        const bool read = readWhole(processFolder, "stat", stat, 4096) &&
                          readWhole(processFolder, "cmdline", commandLine, kMaxCommandLine);
        ::close(processFolder);
        if (!read) continue;

        // "pid (name) state ppid …": the name may hold spaces and parentheses, so the fields after
        // it are found from the last ")".
        ProcessList::Process process;
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const char* const end = stat.data() + stat.size();
        if (std::from_chars(stat.data(), stat.data() + open, process.pid).ec != std::errc()) continue;
        // ") S 1234 …": skip ") ", the state letter and its space.
        if (close + 4 >= stat.size()) continue;
        if (std::from_chars(stat.data() + close + 4, end, process.ppid).ec != std::errc()) continue;

        while (!commandLine.empty() && commandLine.back() == '\0') commandLine.pop_back();
        if (commandLine.empty()) {
            process.args = "[" + stat.substr(open + 1, close - open - 1) + "]";
        } else {
            std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
            process.args = commandLine;
        }
        result.push_back(std::move(process));
    }
    ::closedir(folder);
    return result;
}

ProcessList& processList() {
    static LinuxProcessList instance;
    return instance;
}

}  // namespace korvane::Platform
