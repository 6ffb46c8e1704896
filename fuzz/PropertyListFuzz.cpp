// Arbitrary bytes as a property list: decoding never crashes, and what decodes stays within the
// nesting limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/System/PropertyList.hpp"

using namespace korvane;

namespace {

std::size_t depthOf(const PlistValue& value) {
    std::size_t deepest = 0;
    if (const auto* array = value.asArray())
        for (const PlistValue& item : *array) deepest = std::max(deepest, depthOf(item) + 1);
    if (const auto* dictionary = value.asDictionary())
        for (const auto& [key, item] : *dictionary) deepest = std::max(deepest, depthOf(item) + 1);
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value = PropertyList::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value && depthOf(*value) > PropertyList::maxDepth) std::abort();
    return 0;
}
