// The reader of `ps -axo pid=,ppid=,args=` output: the process list on systems that have no
// process folder to read.
#include <charconv>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A whole piece as a decimal 32-bit number, with an optional leading minus.
bool parseInt32(std::string_view piece, std::int32_t& value) {
    if (piece.empty()) return false;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return error == std::errc() && end == piece.data() + piece.size();
}

}  // namespace

std::vector<ProcessList::Process> parseProcessLines(std::string_view text) {
    std::vector<ProcessList::Process> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimBlanks(text.substr(start, end - start));
        start = end + 1;

        // First piece up to the first space; the second after the run of spaces that follows,
        // up to the next space; the third is everything after that space.
        const std::size_t firstEnd = line.find(' ');
        if (firstEnd == std::string_view::npos) continue;
        const std::size_t secondStart = line.find_first_not_of(' ', firstEnd);
        if (secondStart == std::string_view::npos) continue;
        const std::size_t secondEnd = line.find(' ', secondStart);
        if (secondEnd == std::string_view::npos) continue;

        ProcessList::Process process;
        if (!parseInt32(line.substr(0, firstEnd), process.pid) ||
            !parseInt32(line.substr(secondStart, secondEnd - secondStart), process.ppid))
            continue;
        process.args = std::string(line.substr(secondEnd + 1));
        result.push_back(std::move(process));
    }
    return result;
}

}  // namespace korvane::Platform
