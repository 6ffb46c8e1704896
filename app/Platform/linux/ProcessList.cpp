// The process list on Linux: read straight from /proc, so that listing the processes every second
// starts no process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>

#include "app/Platform/linux/ProcFolder.hpp"

namespace korvane::Platform {
namespace {

// Command lines longer than this are cut; the kernel's own limit on arguments is of this order.
constexpr std::size_t kMaxCommandLine = 4u << 20;

// Reads a whole pseudo-file from an open descriptor into `out`, at most `limit` bytes, from the
// start (so a descriptor kept open reads the current content each time). These files hand over
// everything that fits in one read, so a short read is the end. False when it cannot be read (for
// a process file: the process has ended).
bool readWhole(int fd, std::string& out, std::size_t limit) {
    out.clear();
    char buffer[4096];
    while (out.size() < limit) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), limit - out.size()));
        if (static_cast<std::size_t>(n) < sizeof buffer) break;
    }
    return true;
}

bool readWhole(int folder, const char* name, std::string& out, std::size_t limit) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = readWhole(fd, out, limit);
    ::close(fd);
    return ok;
}

bool isNumber(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// The kernel's flag of its own threads, which have no command line and never run a program.
constexpr unsigned long kKernelThread = 0x00200000;

// The fields of "stat" after the name, which ends at the last ")": state (0), parent (1), flags
// (6), start time (19), start and end of the argument area (45, 46; "0" when hidden, absent on
// old kernels).
struct StatFields {
    std::string_view name;
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    unsigned long flags = 0;
    std::string_view startTime, argStart, argEnd;
};

bool parseStat(std::string_view stat, StatFields& fields) {
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    if (std::from_chars(stat.data(), stat.data() + open, fields.pid).ec != std::errc())
        return false;
    fields.name = stat.substr(open + 1, close - open - 1);
    std::string_view rest = stat.substr(close + 1);
    std::array<std::string_view, 47> field{};
    std::size_t count = 0;
    while (count < field.size()) {
        const std::size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(rest.find_first_of(" \n", start), rest.size());
        field[count++] = rest.substr(start, end - start);
        rest.remove_prefix(end);
    }
    if (count < 2) return false;
    const std::string_view ppid = field[1];
    if (std::from_chars(ppid.data(), ppid.data() + ppid.size(), fields.ppid).ec != std::errc()) return false;
    std::from_chars(field[6].data(), field[6].data() + field[6].size(), fields.flags);
    fields.startTime = field[19];
    fields.argStart = field[45];
    fields.argEnd = field[46];
    return true;
}

class LinuxProcessList final : public ProcessList {
public:
    std::vector<Process> list() override {
        std::lock_guard lock(mutex_);
        return reader_.read();
    }
    void describe(Process& process) override { reader_.describe(process); }

private:
    std::mutex mutex_;
    ProcReader reader_;
};

}  // namespace

ProcReader::ProcReader(std::filesystem::path proc) : proc_(std::move(proc)) {
    // Held descriptors take at most half of what the process may open.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        maxHeld_ = std::min<std::size_t>(limit.rlim_cur / 2, maxHeld_);
}

ProcReader::~ProcReader() {
    for (auto& [pid, known] : known_) forget(known);
}

void ProcReader::forget(Known& known) {
    if (known.statFd < 0) return;
    ::close(known.statFd);
    known.statFd = -1;
    --held_;
}

std::vector<ProcessList::Process> ProcReader::read() {
    std::vector<ProcessList::Process> result;
    DIR* folder = ::opendir(proc_.c_str());
    if (!folder) {
        for (auto& [pid, known] : known_) forget(known);
        known_.clear();
        return result;
    }
    const int fd = ::dirfd(folder);
    ++generation_;
    std::string stat;
    std::string path;
    while (const dirent* entry = ::readdir(folder)) {
        if (!isNumber(entry->d_name)) continue;
        std::int32_t pid = 0;
        if (std::from_chars(entry->d_name, entry->d_name + std::strlen(entry->d_name), pid).ec != std::errc()) continue;
        Known& known = known_[pid];

        // A kernel thread never runs another program and keeps its parent; identifiers are handed
        // out in turn over millions, so one seen at the last listing is still the same thread.
        if (known.kernelThread && known.generation + 1 == generation_) {
            known.generation = generation_;
            result.push_back({pid, known.kernelParent, known.args});
            continue;
        }

        // A kept descriptor reads the process it was opened for; once that process has ended it
        // fails, and the path is opened again (it may name a new process by now).
        bool read = known.statFd >= 0 && readWhole(known.statFd, stat, 4096);
        if (!read) {
            forget(known);
            path.assign(entry->d_name).append("/stat");
            const int statFd = ::openat(fd, path.c_str(), O_RDONLY | O_CLOEXEC);
            if (statFd < 0) continue;
            read = readWhole(statFd, stat, 4096);
            if (read && held_ < maxHeld_) {
                known.statFd = statFd;
                ++held_;
            } else {
                ::close(statFd);
            }
        }
        StatFields fields;
        if (!read || !parseStat(stat, fields)) continue;

        ProcessList::Process process;
        process.pid = fields.pid;
        process.ppid = fields.ppid;
        const bool argumentsVisible = !fields.argStart.empty() && fields.argStart != "0";
        known.kernelThread = (fields.flags & kKernelThread) != 0;
        if (known.kernelThread) {
            process.args = "[" + std::string(fields.name) + "]";
            known.kernelParent = fields.ppid;
            known.args = process.args;
            known.argsKnown = false;
            forget(known);  // nothing to read from it again
        } else if (known.argsKnown && argumentsVisible && known.startTime == fields.startTime &&
                   known.argStart == fields.argStart && known.argEnd == fields.argEnd) {
            process.args = known.args;
        } else {
            std::string commandLine;
            path.assign(entry->d_name).append("/cmdline");
            if (!readWhole(fd, path.c_str(), commandLine, kMaxCommandLine)) continue;
            while (!commandLine.empty() && commandLine.back() == '\0') commandLine.pop_back();
            if (commandLine.empty()) {
                process.args = "[" + std::string(fields.name) + "]";
            } else {
                std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
                process.args = std::move(commandLine);
            }
            known.argsKnown = argumentsVisible;
            if (argumentsVisible) {
                known.startTime = fields.startTime;
                known.argStart = fields.argStart;
                known.argEnd = fields.argEnd;
                known.args = process.args;
            }
        }
        known.generation = generation_;
        result.push_back(std::move(process));
    }
    ::closedir(folder);
    // Forget the processes that ended or could not be read.
    for (auto it = known_.begin(); it != known_.end();) {
        if (it->second.generation == generation_) {
            ++it;
        } else {
            forget(it->second);
            it = known_.erase(it);
        }
    }
    return result;
}

void ProcReader::describe(ProcessList::Process& process) const {
    const std::string folder = proc_.string() + "/" + std::to_string(process.pid);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::string commandLine;
    if (readWhole(fd, "cmdline", commandLine, kMaxCommandLine)) {
        process.arguments.clear();
        for (std::size_t start = 0; start < commandLine.size();) {
            const std::size_t end = std::min(commandLine.find('\0', start), commandLine.size());
            process.arguments.emplace_back(commandLine, start, end - start);
            start = end + 1;
        }
    }
    char target[4096];
    const ssize_t n = ::readlinkat(fd, "cwd", target, sizeof target);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof target) process.workingFolder.assign(target, static_cast<std::size_t>(n));
    ::close(fd);
}

ProcessList& processList() {
    static LinuxProcessList instance;
    return instance;
}

}  // namespace korvane::Platform
