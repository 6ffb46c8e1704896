// The facts gathered about one launch agent or launch daemon property list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlistValue.hpp"
#include "core/SignatureInfo.hpp"

namespace korvane {

struct LaunchItemFacts {
    std::string plistPath;
    std::optional<std::string> label;        // "Label"
    std::optional<std::string> programPath;  // "Program", else the first of "ProgramArguments"
    std::vector<std::string> arguments;      // "ProgramArguments"; empty when missing
    bool runAtLoad = false;                  // "RunAtLoad"
    bool keepAlive = false;                  // "KeepAlive" (a dictionary of conditions counts as true)
    bool programExists = false;              // set by the caller
    std::optional<SignatureInfo> programSignature;  // set by the caller

    bool operator==(const LaunchItemFacts&) const = default;

    // The facts a decoded property list gives; keys of the wrong type read as missing, and a root
    // that is no dictionary as an empty one. programExists is false and programSignature absent:
    // the caller fills them in.
    static LaunchItemFacts from(const PlistValue::Dictionary& plist, std::string path);
    static LaunchItemFacts from(const PlistValue& plist, std::string path);

    // The item lives in a user's own launch-agents folder.
    bool isUserDomain() const;
    // The label, else the property list's file name.
    std::string displayName() const;
};

}  // namespace korvane
