// Strict JSON decoding helpers: a missing key or a wrong type is a DecodeError.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane {

using nlohmann::json;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Json {

// Parses bytes as a JSON document; DecodeError when they are not one.
json parse(std::string_view bytes);

const json& requireObject(const json& j, std::string_view what);
const json& requireArray(const json& j, std::string_view what);
// The value under key; DecodeError when the key is missing.
const json& require(const json& object, std::string_view key);
std::string requireString(const json& object, std::string_view key);
std::int64_t requireInt64(const json& object, std::string_view key);
double requireNumber(const json& object, std::string_view key);
bool requireBool(const json& object, std::string_view key);
// Absent or null reads as nothing; any other non-string is a DecodeError.
std::optional<std::string> optionalString(const json& object, std::string_view key);
std::optional<std::int64_t> optionalInt64(const json& object, std::string_view key);
std::optional<bool> optionalBool(const json& object, std::string_view key);

std::string asString(const json& j, std::string_view what);
std::int64_t asInt64(const json& j, std::string_view what);

// Compact text of a JSON value (UTF-8; invalid bytes replaced).
std::string dump(const json& j);
// Indented text, for human readers (the command-line tools).
std::string pretty(const json& j);

}  // namespace Json
}  // namespace korvane
