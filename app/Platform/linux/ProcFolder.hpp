// Reading the process list from a Linux process folder (/proc), apart from the service so that
// tests can point it at a folder of their own.
#pragma once

#include <filesystem>
#include <vector>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

// Every numbered entry of `proc` as a process: the parent's identifier from its "stat", the
// command line from its "cmdline" with the separating zero bytes turned into spaces; a process
// without a command line (a kernel thread, a zombie) shows its name in brackets, as ps does. An
// entry that cannot be read (the process ended meanwhile) is left out. Empty when `proc` cannot be
// listed.
std::vector<ProcessList::Process> readProcFolder(const std::filesystem::path& proc);

}  // namespace korvane::Platform
