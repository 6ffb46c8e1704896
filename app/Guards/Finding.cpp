/*
 * Builds findings and moves them to and from JSON. A fixed table turns each FindingSource into its
 * stored text and back. The constructor gives every new finding a fresh id and the current date.
 * Decoding checks each field strictly, then puts back the stored id, date and acknowledged flag
 * over the fresh ones. FindingLog wraps all of this as one JSON array.
 */
#include "app/Guards/Finding.hpp"

#include <chrono>

#include "core/Json.hpp"
#include "core/Uuid.hpp"

namespace korvane {

namespace {

struct SourceName {
    FindingSource source;
    std::string_view text;
};

// Both text() and fromText() scan this one table. A source without a row encodes as empty text and
// can never be decoded.
constexpr SourceName kSourceNames[] = {
    {FindingSource::download, "download"},       {FindingSource::clipboard, "clipboard"},
    {FindingSource::link, "link"},               {FindingSource::persistence, "persistence"},
    {FindingSource::scan, "scan"},               {FindingSource::manual, "manual"},
};

}  // namespace

std::string_view findingSource::text(FindingSource source) {
    for (const auto& entry : kSourceNames)
        if (entry.source == source) return entry.text;
    return {};
}

std::optional<FindingSource> findingSource::fromText(std::string_view text) {
    for (const auto& entry : kSourceNames)
        if (entry.text == text) return entry.source;
    return std::nullopt;
}

Date currentDate() {
    using namespace std::chrono;
    // Converts to seconds as a double, so the fraction of a second is kept, e.g. 1.5 s stays 1.5.
    const auto since = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return Date::fromUnix(since.count());
}

Finding::Finding(FindingSource source, Severity severity, std::string title, std::string subtitle,
                 std::vector<Signal> signals, std::optional<std::string> path)
    : id(Uuid::random()),
      date(currentDate()),
      source(source),
      severity(severity),
      title(std::move(title)),
      subtitle(std::move(subtitle)),
      signals(std::move(signals)),
      path(std::move(path)) {}

json toJson(const Finding& f) {
    json signals = json::array();
    for (const auto& s : f.signals) signals.push_back(toJson(s));
    json j = {
        {"id", f.id},
        {"date", f.date.secondsSinceReferenceDate},
        {"source", std::string(findingSource::text(f.source))},
        {"severity", toJson(f.severity)},
        {"title", f.title},
        {"subtitle", f.subtitle},
        {"signals", std::move(signals)},
        {"acknowledged", f.acknowledged},
    };
    // The key is left out when there is no path; findingFromJson reads it back with
    // optionalString.
    if (f.path) j["path"] = *f.path;
    return j;
}

Finding findingFromJson(const json& j) {
    Json::requireObject(j, "finding");
    const auto id = Uuid::canonical(Json::requireString(j, "id"));
    // Stores the canonical form, so an id written in another accepted form is rewritten on load.
    if (!id) throw DecodeError("finding: \"id\" is not a UUID");
    const auto source = findingSource::fromText(Json::requireString(j, "source"));
    if (!source) throw DecodeError("finding: unknown \"source\"");
    std::vector<Signal> signals;
    for (const auto& s : Json::requireArray(Json::require(j, "signals"), "signals")) signals.push_back(signalFromJson(s));

    // The constructor stamps a new id and the current date; the lines below overwrite them so a
    // round trip keeps the stored values.
    Finding f(*source, severityFromJson(Json::require(j, "severity")), Json::requireString(j, "title"),
              Json::requireString(j, "subtitle"), std::move(signals), Json::optionalString(j, "path"));
    f.id = *id;
    f.date = Date{Json::requireNumber(j, "date")};
    f.acknowledged = Json::requireBool(j, "acknowledged");
    return f;
}

std::string FindingLog::encode(const std::vector<Finding>& findings) {
    json array = json::array();
    for (const auto& f : findings) array.push_back(toJson(f));
    return Json::dump(array);
}

std::vector<Finding> FindingLog::decode(std::string_view bytes) {
    const json document = Json::parse(bytes);
    std::vector<Finding> findings;
    // One entry that fails to decode throws out of the whole decode, so no partial list is
    // returned.
    for (const auto& entry : Json::requireArray(document, "findings")) findings.push_back(findingFromJson(entry));
    return findings;
}

}  // namespace korvane
