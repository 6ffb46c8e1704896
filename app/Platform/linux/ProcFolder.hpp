// Reading the process list from a Linux process folder (/proc), apart from the service so that
// tests can point it at a folder of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

// Lists every numbered entry of a process folder as a process: the parent's identifier from its
// "stat", the command line from its "cmdline" with the separating zero bytes turned into spaces; a
// process without a command line (a kernel thread, a zombie) shows its name in brackets, as ps
// does. An entry that cannot be read (the process ended meanwhile) is left out; nothing when the
// folder cannot be listed.
//
// Listing every second costs one read per process: each process's "stat" stays open between
// listings (up to half the descriptors this process may hold), and a command line is read again
// only when the process is new or its argument area moved (it ran a new program), as "stat" shows;
// kernel threads are read once. Where "stat" hides that area (processes of other users), the
// command line is read every time. Not thread-safe: one reader per caller.
class ProcReader {
public:
    explicit ProcReader(std::filesystem::path proc = "/proc");
    ~ProcReader();
    ProcReader(const ProcReader&) = delete;
    ProcReader& operator=(const ProcReader&) = delete;

    std::vector<ProcessList::Process> read();
    // The arguments (split at their NULs) and the working folder of one process.
    void describe(ProcessList::Process& process) const;
    // Descriptors kept open now.
    std::size_t held() const { return held_; }

private:
    struct Known {
        int statFd = -1;
        bool kernelThread = false;  // read once, then taken as it was while it lives
        std::int32_t kernelParent = 0;
        bool argsKnown = false;
        std::string startTime;  // when the process started, in clock ticks since boot
        std::string argStart, argEnd;
        std::string args;
        std::uint64_t generation = 0;  // the last listing that saw the process
    };
    void forget(Known& known);

    std::filesystem::path proc_;
    std::unordered_map<std::int32_t, Known> known_;
    std::uint64_t generation_ = 0;
    std::size_t held_ = 0;
    std::size_t maxHeld_ = 4096;
};

}  // namespace korvane::Platform
