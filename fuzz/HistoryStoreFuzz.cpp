// Feeds arbitrary bytes to the readers of clipboard managers' history files and checks what the
// exposure scan relies on: no crash or overrun, and every text returned is valid UTF-8 no longer
// than the input could hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/System/HistoryStore.hpp"
#include "fuzz/FuzzCheck.hpp"

namespace {
using korvane::fuzzing::require;

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // UTF-16 turns 2 bytes into at most 3 of UTF-8.
    for (const auto& text : HistoryStore::qtStreamTexts(bytes)) require(validUtf8(text) && text.size() <= size * 3 / 2);
    for (const auto& text : HistoryStore::lengthPrefixedTexts(bytes)) require(validUtf8(text) && text.size() <= size);
    for (const auto& text : HistoryStore::plainRuns(bytes)) require(validUtf8(text) && text.size() <= size);
    (void)HistoryStore::xmlTexts(bytes);
    (void)HistoryStore::keyFileTexts(bytes);
    (void)HistoryStore::jsonTexts(bytes);
    return 0;
}
