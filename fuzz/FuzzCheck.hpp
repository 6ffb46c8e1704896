// Property checks inside fuzz targets: a broken property stops the run as a crash, so libFuzzer
// keeps the input that showed it.
#pragma once

#include <cstdlib>

namespace korvane::fuzzing {

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace korvane::fuzzing
