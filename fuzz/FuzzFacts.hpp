// Building analyzer inputs from fuzzer bytes: texts are either arbitrary bytes or pieces the
// analyzers look for, glued to arbitrary bytes, so that every rule is within reach.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzzing {

inline std::string text(FuzzedDataProvider& p, const std::vector<std::string_view>& pieces, std::size_t maxLength = 48) {
    std::string out;
    const int parts = p.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < parts && p.remaining_bytes() > 0; ++i) {
        if (!pieces.empty() && p.ConsumeBool())
            out += pieces[p.ConsumeIntegralInRange<std::size_t>(0, pieces.size() - 1)];
        else
            out += p.ConsumeRandomLengthString(maxLength);
    }
    return out;
}

template <typename T>
std::optional<T> maybe(FuzzedDataProvider& p, T value) {
    return p.ConsumeBool() ? std::optional<T>(std::move(value)) : std::nullopt;
}

inline std::optional<bool> maybeBool(FuzzedDataProvider& p) {
    switch (p.ConsumeIntegralInRange(0, 2)) {
    case 0: return std::nullopt;
    case 1: return false;
    default: return true;
    }
}

}  // namespace korvane::fuzzing
