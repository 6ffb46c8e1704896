#include "core/Core.hpp"

#include <algorithm>

#include "core/Json.hpp"

namespace korvane {

namespace severity {
std::string_view label(Severity s) {
    switch (s) {
        case Severity::info: return "Info";
        case Severity::caution: return "Caution";
        case Severity::danger: return "Danger";
    }
    return "Info";
}

std::optional<Severity> fromRaw(std::int64_t value) {
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<Severity>(value);
}
}  // namespace severity

Signal Signal::prefixed(std::string_view prefix) const {
    std::string title(prefix);
    title += ": ";
    title += title_;
    return Signal(severity_, std::move(title), detail_);
}

Signal Signal::withSeverity(Severity severity) const { return Signal(severity, title_, detail_); }

void Assessment::add(const Signal& signal) {
    for (const Signal& s : signals_)
        if (s.title() == signal.title()) return;
    signals_.push_back(signal);
}

void Assessment::add(const std::vector<Signal>& signals) {
    for (const Signal& s : signals) add(s);
}

Severity Assessment::severity() const {
    Severity worst = Severity::info;
    for (const Signal& s : signals_) worst = std::max(worst, s.severity());
    return worst;
}

std::vector<Signal> Assessment::warnings() const {
    std::vector<Signal> out;
    for (const Signal& s : signals_)
        if (s.severity() != Severity::info) out.push_back(s);
    return out;
}

std::vector<Signal> Assessment::sorted() const {
    std::vector<Signal> out = signals_;
    std::stable_sort(out.begin(), out.end(),
                     [](const Signal& a, const Signal& b) { return a.severity() > b.severity(); });
    return out;
}

Assessment Assessment::fromStoredSignals(std::vector<Signal> signals) {
    Assessment a;
    a.signals_ = std::move(signals);
    return a;
}

json toJson(Severity s) { return severity::rawValue(s); }

json toJson(const Signal& s) {
    return json{{"severity", severity::rawValue(s.severity())}, {"title", s.title()}, {"detail", s.detail()}};
}

json toJson(const Assessment& a) {
    json list = json::array();
    for (const Signal& s : a.signals()) list.push_back(toJson(s));
    return json{{"signals", std::move(list)}};
}

Severity severityFromJson(const json& j) {
    auto s = severity::fromRaw(Json::asInt64(j, "severity"));
    if (!s) throw DecodeError("severity is not 0, 1 or 2");
    return *s;
}

Signal signalFromJson(const json& j) {
    Json::requireObject(j, "signal");
    Severity s = severityFromJson(Json::require(j, "severity"));
    return Signal(s, Json::requireString(j, "title"), Json::requireString(j, "detail"));
}

Assessment assessmentFromJson(const json& j) {
    Json::requireObject(j, "assessment");
    const json& list = Json::requireArray(Json::require(j, "signals"), "\"signals\"");
    std::vector<Signal> signals;
    signals.reserve(list.size());
    for (const json& item : list) signals.push_back(signalFromJson(item));
    return Assessment::fromStoredSignals(std::move(signals));
}

}  // namespace korvane
