#include "core/PlistValue.hpp"

namespace korvane {

PlistValue::Kind PlistValue::kind() const {
    struct Visitor {
        Kind operator()(const Dictionary&) const { return Kind::dictionary; }
        Kind operator()(const Array&) const { return Kind::array; }
        Kind operator()(const std::string&) const { return Kind::string; }
        Kind operator()(std::int64_t) const { return Kind::integer; }
        Kind operator()(const LargeUnsigned&) const { return Kind::integer; }
        Kind operator()(double) const { return Kind::real; }
        Kind operator()(bool) const { return Kind::boolean; }
        Kind operator()(const Date&) const { return Kind::date; }
        Kind operator()(const Data&) const { return Kind::data; }
    };
    return std::visit(Visitor{}, value_);
}

std::optional<std::int64_t> PlistValue::asInteger() const {
    if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
    return std::nullopt;
}

std::optional<std::uint64_t> PlistValue::asUnsignedInteger() const {
    if (const auto* value = std::get_if<std::int64_t>(&value_))
        return *value >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*value)) : std::nullopt;
    if (const auto* value = std::get_if<LargeUnsigned>(&value_)) return value->value;
    return std::nullopt;
}

const PlistValue* PlistValue::find(std::string_view key) const {
    const Dictionary* dictionary = asDictionary();
    if (!dictionary) return nullptr;
    auto it = dictionary->find(key);
    return it == dictionary->end() ? nullptr : &it->second;
}

}  // namespace korvane
