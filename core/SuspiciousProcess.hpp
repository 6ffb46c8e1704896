// Whether a line of the process list ("pid ppid user etime args") looks like malware at work: a
// program run from a temporary, cache or hidden folder, a script dialog, a download piped into a
// shell, a decoded payload or a detached job, and not one of the system's or a developer tool's
// usual places.
#pragma once

#include <string_view>

namespace korvane::SuspiciousProcess {

// The line matches the unusual-location expression and not the usual-places one (both compared
// without regard to case). Time linear in the line's length: a process can carry about 128 KB of
// arguments, and the download-piped-into-a-shell part, written as an expression, backtracks on a
// long run of "curl " without a "|".
bool test(std::string_view line);

namespace detail {
// The same answer from the two expressions as written; the reference the linear test is held to.
bool testByPatterns(std::string_view line);
// "curl " then later "|" then later "sh", all on one line (no line terminator between them),
// compared without regard to case: the part of the first expression answered by a scan.
bool downloadPipedToShell(std::string_view line);
}  // namespace detail

}  // namespace korvane::SuspiciousProcess
