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
// Listing every second costs one small read per process: a command line is read again only when
// the process is new or its argument area moved (it ran a new program), as "stat" shows; kernel
// threads have none to read. Where "stat" hides that area (processes of other users), the command
// line is read every time.
// Not thread-safe: one reader per caller.
class ProcReader {
public:
    explicit ProcReader(std::filesystem::path proc = "/proc");
    std::vector<ProcessList::Process> read();

private:
    struct Known {
        std::string startTime;  // when the process started, in clock ticks since boot
        std::string argStart, argEnd;
        std::string args;
        std::uint64_t generation = 0;  // the last listing that saw the process
    };
    std::filesystem::path proc_;
    std::unordered_map<std::int32_t, Known> known_;
    std::uint64_t generation_ = 0;
};

}  // namespace korvane::Platform
