// The threat list document, the process-wide index built from it, and the signed envelope the
// list travels in.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Date.hpp"
#include "core/StringTable.hpp"

namespace korvane {

struct ThreatList {
    struct Entry {
        std::string value;
        std::optional<std::string> note;
        std::optional<std::string> brand;
        std::optional<std::string> added;
        std::optional<std::string> source;
        bool operator==(const Entry&) const = default;
    };

    std::int64_t version = 0;
    Date published = Date::distantPast();
    std::vector<Entry> maliciousDomains;
    std::vector<Entry> fakeAppNames;
    std::vector<Entry> malwareLabels;
    std::vector<Entry> malwarePaths;
    std::vector<Entry> maliciousExtensionIDs;
    std::vector<Entry> publisherTeamIDs;
    std::vector<Entry> fileHashes;
    std::vector<Entry> maliciousAddresses;

    bool operator==(const ThreatList&) const = default;

    // Version 0, published at the distant past, every list empty.
    static ThreatList empty();

    // Strict reading (throws DecodeError): version and published required, published an internet
    // date-time without fractional seconds, absent or null lists empty, unknown keys ignored.
    static ThreatList fromJson(const nlohmann::json& j);
    // Parses and reads a document's bytes (throws DecodeError).
    static ThreatList decode(std::string_view bytes);
    // As decode, but nothing instead of an error.
    static std::optional<ThreatList> read(std::string_view bytes);
    // All ten keys; an entry's optional keys only when present.
    nlohmann::json toJson() const;
};

nlohmann::json toJson(const ThreatList::Entry& entry);
ThreatList::Entry entryFromJson(const nlohmann::json& j);

class ThreatIntel {
public:
    struct DomainMatch {
        bool hit = false;
        std::optional<std::string> brand;
        bool operator==(const DomainMatch&) const = default;
    };

    static ThreatIntel& shared();

    ThreatIntel(const ThreatIntel&) = delete;
    ThreatIntel& operator=(const ThreatIntel&) = delete;

    // Replaces the whole index in one critical section.
    void install(ThreatList list);
    ThreatList current() const;
    bool isEmpty() const;

    DomainMatch domainMatch(std::string_view host, std::string_view registrable) const;
    std::optional<std::string> fakeAppName(std::string_view name) const;
    bool isKnownHash(std::string_view digest) const;
    std::optional<std::string> product(std::string_view teamID) const;
    bool isMalwareLabel(std::string_view label) const;
    std::optional<std::string> malwarePath(std::string_view path, std::string_view home) const;
    std::optional<std::string> maliciousAddress(std::string_view address) const;
    std::optional<std::string> maliciousExtension(std::string_view extensionID) const;

    // Trimmed; lower-cased for the encodings in which case carries no meaning.
    static std::string addressKey(std::string_view address);

private:
    ThreatIntel();

    // Every field below is guarded by lock. The sets are StringTables with empty values.
    struct Index {
        StringTable domainSet;
        StringTable domainBrand;
        std::vector<std::string> appNameSet;
        StringTable labelSet;
        std::vector<std::string> pathList;
        StringTable extensionSet;
        StringTable teamIDs;
        StringTable hashSet;
        StringTable addressSet;
    };
    static Index build(const ThreatList& document);

    mutable std::mutex lock;
    ThreatList list;
    Index index;
};

struct SignedThreatList {
    enum class VerifyError { badEnvelope, badSignature, badPayload, noPublicKey };

    struct VerifyResult {
        std::optional<ThreatList> list;
        VerifyError error = VerifyError::badEnvelope;  // meaningful only without a list
        explicit operator bool() const { return list.has_value(); }
    };

    std::string payload;    // standard Base64 of the document's exact bytes
    std::string signature;  // standard Base64 of the 64-byte Ed25519 signature over those bytes

    // Both keys required, other keys ignored (throws DecodeError).
    static SignedThreatList fromJson(const nlohmann::json& j);
    static SignedThreatList decode(std::string_view bytes);
    nlohmann::json toJson() const;

    // Key, then envelope, then signature, then payload.
    VerifyResult verify(std::string_view publicKeyBase64) const;
};

std::string_view verifyErrorName(SignedThreatList::VerifyError error);

}  // namespace korvane
