// Code-signature and Gatekeeper facts of one file, as the file inspector gathers them.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace korvane {

struct SignatureInfo {
    bool isSigned = false;
    bool isAdHoc = false;
    std::optional<bool> gatekeeperAccepted;  // absent when Gatekeeper was not asked
    std::optional<bool> notarized;           // absent when not established
    std::optional<std::string> teamID;
    std::optional<std::string> authority;    // the leaf certificate's name
    std::optional<std::string> identifier;

    bool operator==(const SignatureInfo&) const = default;

    // No signature at all: not signed, not ad hoc, nothing else known.
    static SignatureInfo unsignedFile() { return SignatureInfo{}; }

    // The developer's name inside authority: the text after the first ":" and before the last "(",
    // trimmed of spaces and tabs. "Developer ID Application: Example Ltd (AB12CD34EF)" gives
    // "Example Ltd". Nothing without an authority or when nothing is left.
    std::optional<std::string> developerName() const;

    // Keys are the field names; optional fields are omitted when absent.
    nlohmann::json toJson() const;
    // Strict: isSigned and isAdHoc required; optional keys absent or null mean absent; a wrong type
    // is a DecodeError; unknown keys are ignored.
    static SignatureInfo fromJson(const nlohmann::json& j);
};

}  // namespace korvane

template <>
struct std::hash<korvane::SignatureInfo> {
    std::size_t operator()(const korvane::SignatureInfo& s) const noexcept;
};
