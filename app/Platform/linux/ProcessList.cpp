// The process list on Linux: read straight from /proc, so that listing the processes every second
// starts no process.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <string_view>

#include "app/Platform/linux/ProcFolder.hpp"

namespace korvane::Platform {
namespace {

// Command lines longer than this are cut; the kernel's own limit on arguments is of this order.
constexpr std::size_t kMaxCommandLine = 4u << 20;

// Reads a whole pseudo-file below `folder` into `out`, at most `limit` bytes. These files hand over
// everything that fits in one read, so a short read is the end. False when it cannot be opened or
// read.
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
        out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), limit - out.size()));
        if (static_cast<std::size_t>(n) < sizeof buffer) break;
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

private:
    std::mutex mutex_;
    ProcReader reader_;
};

}  // namespace

ProcReader::ProcReader(std::filesystem::path proc) : proc_(std::move(proc)) {}

std::vector<ProcessList::Process> ProcReader::read() {
    std::vector<ProcessList::Process> result;
    DIR* folder = ::opendir(proc_.c_str());
    if (!folder) {
        known_.clear();
        return result;
    }
    const int fd = ::dirfd(folder);
    ++generation_;
    std::string stat;
    std::string path;
    while (const dirent* entry = ::readdir(folder)) {
        if (!isNumber(entry->d_name)) continue;
        path.assign(entry->d_name).append("/stat");
        StatFields fields;
        if (!readWhole(fd, path.c_str(), stat, 4096) || !parseStat(stat, fields)) continue;

        ProcessList::Process process;
        process.pid = fields.pid;
        process.ppid = fields.ppid;
        const bool argumentsVisible = !fields.argStart.empty() && fields.argStart != "0";
        Known* known = nullptr;
        if (argumentsVisible) {
            const auto found = known_.find(fields.pid);
            if (found != known_.end()) known = &found->second;
        }
        if (fields.flags & kKernelThread) {
            process.args = "[" + std::string(fields.name) + "]";
        } else if (known && known->startTime == fields.startTime && known->argStart == fields.argStart &&
                   known->argEnd == fields.argEnd) {
            process.args = known->args;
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
            if (argumentsVisible) {
                Known& remembered = known_[fields.pid];
                remembered.startTime = fields.startTime;
                remembered.argStart = fields.argStart;
                remembered.argEnd = fields.argEnd;
                remembered.args = process.args;
                known = &remembered;
            }
        }
        if (known) known->generation = generation_;
        result.push_back(std::move(process));
    }
    ::closedir(folder);
    // Forget the processes that ended.
    std::erase_if(known_, [this](const auto& item) { return item.second.generation != generation_; });
    return result;
}

ProcessList& processList() {
    static LinuxProcessList instance;
    return instance;
}

}  // namespace korvane::Platform
