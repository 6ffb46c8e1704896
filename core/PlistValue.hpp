// The decoded form of a property list: what the application's property-list reader produces and
// what the analyzers that look at launch items take. A plain, immutable-by-convention value.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/Date.hpp"

namespace korvane {

class PlistValue {
public:
    enum class Kind { dictionary, array, string, integer, real, boolean, date, data };

    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    using Array = std::vector<PlistValue>;
    using Data = std::vector<std::uint8_t>;

    // An empty dictionary.
    PlistValue() : value_(Dictionary{}) {}
    PlistValue(Dictionary value) : value_(std::move(value)) {}
    PlistValue(Array value) : value_(std::move(value)) {}
    PlistValue(std::string value) : value_(std::move(value)) {}
    PlistValue(std::string_view value) : value_(std::string(value)) {}
    PlistValue(const char* value) : value_(std::string(value)) {}
    PlistValue(bool value) : value_(value) {}
    PlistValue(double value) : value_(value) {}
    PlistValue(Date value) : value_(value) {}
    PlistValue(Data value) : value_(std::move(value)) {}
    // Any integer type (but not bool). Unsigned values above the signed 64-bit range are kept as
    // they are, so nothing a property list can hold is lost.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PlistValue(T value) : value_(fromInteger(value)) {}

    Kind kind() const;

    // The value when it is of that kind; nullptr (or nothing) otherwise.
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const bool* asBoolean() const { return std::get_if<bool>(&value_); }
    const double* asReal() const { return std::get_if<double>(&value_); }
    const Date* asDate() const { return std::get_if<Date>(&value_); }
    const Data* asData() const { return std::get_if<Data>(&value_); }
    // An integer that fits a signed 64-bit value.
    std::optional<std::int64_t> asInteger() const;
    // A non-negative integer as an unsigned 64-bit value.
    std::optional<std::uint64_t> asUnsignedInteger() const;

    // The value under key of a dictionary; nullptr when this is no dictionary or the key is absent.
    const PlistValue* find(std::string_view key) const;

    bool operator==(const PlistValue& other) const { return value_ == other.value_; }

private:
    // Integers above INT64_MAX keep their own alternative; both count as Kind::integer.
    struct LargeUnsigned {
        std::uint64_t value = 0;
        bool operator==(const LargeUnsigned&) const = default;
    };
    using Storage = std::variant<Dictionary, Array, std::string, std::int64_t, LargeUnsigned, double, bool, Date, Data>;

    template <std::integral T>
    static Storage fromInteger(T value) {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<std::int64_t>(value);
        } else {
            const auto wide = static_cast<std::uint64_t>(value);
            if (wide > static_cast<std::uint64_t>(INT64_MAX)) return LargeUnsigned{wide};
            return static_cast<std::int64_t>(wide);
        }
    }

    Storage value_;
};

}  // namespace korvane
