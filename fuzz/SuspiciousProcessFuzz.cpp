// Any bytes as a line of the process list: the linear test must give the answer of the two
// expressions it stands for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/SuspiciousProcess.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const bool linear = SuspiciousProcess::test(line);
    // The reference expression backtracks; keep it to inputs it finishes quickly.
    if (size > 4096) return 0;
    if (linear != SuspiciousProcess::detail::testByPatterns(line)) {
        std::fprintf(stderr, "process line: scan and expressions disagree\n");
        std::abort();
    }
    return 0;
}
