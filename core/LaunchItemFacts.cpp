#include "core/LaunchItemFacts.hpp"

#include "core/Core.hpp"
#include "core/Path.hpp"

namespace korvane {

namespace {

const PlistValue* valueOf(const PlistValue::Dictionary& plist, std::string_view key) {
    auto it = plist.find(key);
    return it == plist.end() ? nullptr : &it->second;
}

const std::string* stringOf(const PlistValue::Dictionary& plist, std::string_view key) {
    const PlistValue* value = valueOf(plist, key);
    return value ? value->asString() : nullptr;
}

// A list counts only when every element is a string.
std::vector<std::string> stringListOf(const PlistValue::Dictionary& plist, std::string_view key) {
    const PlistValue* value = valueOf(plist, key);
    const PlistValue::Array* array = value ? value->asArray() : nullptr;
    if (!array) return {};
    std::vector<std::string> list;
    list.reserve(array->size());
    for (const PlistValue& element : *array) {
        const std::string* text = element.asString();
        if (!text) return {};
        list.push_back(*text);
    }
    return list;
}

}  // namespace

LaunchItemFacts LaunchItemFacts::from(const PlistValue::Dictionary& plist, std::string path) {
    LaunchItemFacts facts;
    facts.plistPath = std::move(path);
    facts.arguments = stringListOf(plist, "ProgramArguments");
    if (const std::string* program = stringOf(plist, "Program"))
        facts.programPath = *program;
    else if (!facts.arguments.empty())
        facts.programPath = facts.arguments.front();
    if (const PlistValue* keepAlive = valueOf(plist, "KeepAlive")) {
        if (const bool* flag = keepAlive->asBoolean())
            facts.keepAlive = *flag;
        else
            facts.keepAlive = keepAlive->asDictionary() != nullptr;
    }
    if (const std::string* label = stringOf(plist, "Label")) facts.label = *label;
    if (const PlistValue* runAtLoad = valueOf(plist, "RunAtLoad"))
        if (const bool* flag = runAtLoad->asBoolean()) facts.runAtLoad = *flag;
    return facts;
}

LaunchItemFacts LaunchItemFacts::from(const PlistValue& plist, std::string path) {
    if (const PlistValue::Dictionary* dictionary = plist.asDictionary()) return from(*dictionary, std::move(path));
    return from(PlistValue::Dictionary{}, std::move(path));
}

bool LaunchItemFacts::isUserDomain() const {
    return Text::contains(plistPath, "/Users/") && Text::contains(plistPath, "/Library/LaunchAgents/");
}

std::string LaunchItemFacts::displayName() const {
    if (label) return *label;
    return std::string(Path::lastComponent(plistPath));
}

}  // namespace korvane
