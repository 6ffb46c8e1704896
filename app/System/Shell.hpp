// Runs one operating-system tool by absolute path and collects everything it writes.
#pragma once

// <cstdio> first: some C libraries define stdout and stderr as macros, and the result's fields
// carry those names; including it here keeps every user of this header consistent.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Shell {

struct Result {
    // The exit status; the signal number when a signal ended the tool; -1 when it did not start.
    int status = -1;
    std::string stdout;  // everything written to standard output
    std::string stderr;  // everything written to standard error, or why the tool did not start

    // The outputs as UTF-8 text, each invalid byte sequence replaced by U+FFFD; not trimmed.
    std::string out() const;
    std::string err() const;
};

// Seconds a tool that ignores the terminate request still gets before it is killed.
inline constexpr double killGraceSeconds = 2.0;

// Starts the executable at path (absolute; no shell and no search path) with the arguments as
// given, writes input (when given) to its standard input and closes it, and returns when the tool
// has exited and both outputs are read. At timeout seconds a tool still running gets SIGTERM, and
// killGraceSeconds later SIGKILL. Output that a leftover child of the tool keeps open is read for at
// most killGraceSeconds after the tool exits. Never throws; blocks the calling thread; safe to call
// from several threads at once. No descriptor of this process other than the three pipes reaches
// the tool.
Result run(const std::string& path, const std::vector<std::string>& args, const std::optional<std::string>& input,
           double timeout);

}  // namespace korvane::Shell
