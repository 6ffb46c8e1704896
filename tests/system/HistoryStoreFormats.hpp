// Clipboard managers' history files written by hand in each manager's own format, for the tests of
// the readers and of the exposure scan that finds secrets in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// A QString as QDataStream writes it: byte length, then UTF-16BE (ASCII input only here).
inline std::string qString(const std::string& ascii) {
    std::string units;
    for (char c : ascii) units += std::string{'\0', c};
    return be32(static_cast<std::uint32_t>(units.size())) + units;
}
inline std::string qByteArray(const std::string& bytes) { return be32(static_cast<std::uint32_t>(bytes.size())) + bytes; }

// A history file as Parcellite 1.2 writes it (layout read from one it wrote): a 32-byte header,
// records of their own length, the text's length, a type, 16 zero bytes, the text's first 8 bytes,
// the text; a zero length ends them.
inline std::string parcelliteFile(const std::vector<std::string>& texts) {
    std::string out = "1.0ParcelliteHistoryFile" + std::string(8, '\0');
    for (const auto& text : texts) {
        const auto size = static_cast<std::uint32_t>(text.size());
        out += le32(36 + size) + le32(size) + le32(1) + std::string(16, '\0') + (text + std::string(8, '\0')).substr(0, 8) + text;
    }
    return out + le32(0);
}

// The text with every space written as `space` (an escape of the store's format).
inline std::string withSpaces(const std::string& text, const std::string& space) {
    std::string out;
    for (char c : text) out += c == ' ' ? space : std::string(1, c);
    return out;
}

}  // namespace korvane::test
