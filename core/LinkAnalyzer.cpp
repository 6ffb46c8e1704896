#include "core/LinkAnalyzer.hpp"

#include <algorithm>

namespace korvane::LinkAnalyzer {

namespace {

std::vector<std::string_view> labelsOf(std::string_view text) {
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        if (dot > start) labels.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    return labels;
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += '.';
        out.append(parts[i]);
    }
    return out;
}

constexpr std::string_view kSecondLevelLabels[] = {"co", "com", "org", "net", "gov", "ac",
                                                   "edu", "ltd", "plc", "gob", "nom"};

}  // namespace

bool isIPAddress(std::string_view host) {
    static const Rx::Regex ipv4 = Rx::make("^\\d{1,3}(\\.\\d{1,3}){3}$");
    return host.find(':') != std::string_view::npos || Rx::test(ipv4, host);
}

std::string registrableDomain(std::string_view host) {
    const auto labels = labelsOf(host);
    if (labels.size() < 2 || isIPAddress(host)) return std::string(host);
    const std::size_t n = labels.size();
    if (n >= 3 && Text::length(labels[n - 1]) == 2 &&
        std::find(std::begin(kSecondLevelLabels), std::end(kSecondLevelLabels), labels[n - 2]) !=
            std::end(kSecondLevelLabels))
        return join(labels, n - 3);
    return join(labels, n - 2);
}

std::string registrableName(std::string_view registrable) {
    const auto labels = labelsOf(registrable);
    return Text::lowercased(labels.empty() ? registrable : labels.front());
}

}  // namespace korvane::LinkAnalyzer
