// The alert record every guard, scan and check reports, and the alert log's file format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Core.hpp"
#include "core/Date.hpp"

namespace korvane {

enum class FindingSource { download, clipboard, link, persistence, scan, manual };

namespace findingSource {
// The stored text, which is the case name.
std::string_view text(FindingSource source);
std::optional<FindingSource> fromText(std::string_view text);
}  // namespace findingSource

// How loudly `report` delivers a finding; chosen per report, never stored.
enum class Presentation { silent, notify, panel };

// The current time.
Date currentDate();

struct Finding {
    Finding(FindingSource source, Severity severity, std::string title, std::string subtitle,
            std::vector<Signal> signals = {}, std::optional<std::string> path = std::nullopt);

    std::string id;  // canonical upper-case UUID text; fresh by default
    Date date;       // now by default
    FindingSource source;
    Severity severity;
    std::string title;
    std::string subtitle;
    std::vector<Signal> signals;
    std::optional<std::string> path;
    bool acknowledged = false;

    bool operator==(const Finding&) const = default;
};

// JSON object form; decoding is strict and throws DecodeError.
nlohmann::json toJson(const Finding& finding);
Finding findingFromJson(const nlohmann::json& j);

// "findings.json": a compact JSON array of findings, newest first.
namespace FindingLog {
inline constexpr std::size_t kCapacity = 200;
inline constexpr std::string_view kFileName = "findings.json";

std::string encode(const std::vector<Finding>& findings);
// The whole array, or DecodeError when any part of it does not decode.
std::vector<Finding> decode(std::string_view bytes);
}  // namespace FindingLog

}  // namespace korvane
