#include "core/Json.hpp"

namespace korvane::Json {

namespace {
std::string keyText(std::string_view key) { return "\"" + std::string(key) + "\""; }
}  // namespace

json parse(std::string_view bytes) {
    try {
        return json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        throw DecodeError(std::string("not a JSON document: ") + e.what());
    }
}

const json& requireObject(const json& j, std::string_view what) {
    if (!j.is_object()) throw DecodeError(std::string(what) + " is not an object");
    return j;
}

const json& requireArray(const json& j, std::string_view what) {
    if (!j.is_array()) throw DecodeError(std::string(what) + " is not an array");
    return j;
}

const json& require(const json& object, std::string_view key) {
    requireObject(object, "value");
    auto it = object.find(key);
    if (it == object.end()) throw DecodeError("missing key " + keyText(key));
    return *it;
}

std::string asString(const json& j, std::string_view what) {
    if (!j.is_string()) throw DecodeError(std::string(what) + " is not a string");
    return j.get<std::string>();
}

std::int64_t asInt64(const json& j, std::string_view what) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw DecodeError(std::string(what) + " is out of range");
        return j.get<std::int64_t>();
    }
    throw DecodeError(std::string(what) + " is not an integer");
}

std::string requireString(const json& object, std::string_view key) {
    return asString(require(object, key), keyText(key));
}

std::int64_t requireInt64(const json& object, std::string_view key) {
    return asInt64(require(object, key), keyText(key));
}

double requireNumber(const json& object, std::string_view key) {
    const json& v = require(object, key);
    if (!v.is_number()) throw DecodeError(keyText(key) + " is not a number");
    return v.get<double>();
}

bool requireBool(const json& object, std::string_view key) {
    const json& v = require(object, key);
    if (!v.is_boolean()) throw DecodeError(keyText(key) + " is not a boolean");
    return v.get<bool>();
}

std::optional<std::string> optionalString(const json& object, std::string_view key) {
    requireObject(object, "value");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return asString(*it, keyText(key));
}

std::optional<std::int64_t> optionalInt64(const json& object, std::string_view key) {
    requireObject(object, "value");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return asInt64(*it, keyText(key));
}

std::optional<bool> optionalBool(const json& object, std::string_view key) {
    requireObject(object, "value");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) throw DecodeError(keyText(key) + " is not a boolean");
    return it->get<bool>();
}

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string pretty(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

}  // namespace korvane::Json
