#include "core/ThreatIntel.hpp"

#include "core/Core.hpp"
#include "core/Crypto.hpp"
#include "core/Json.hpp"

namespace korvane {

// ---------------------------------------------------------------------------------------------
// Document

namespace {

struct ListKey {
    const char* key;
    std::vector<ThreatList::Entry> ThreatList::*member;
};

constexpr ListKey kLists[] = {
    {"maliciousDomains", &ThreatList::maliciousDomains},
    {"fakeAppNames", &ThreatList::fakeAppNames},
    {"malwareLabels", &ThreatList::malwareLabels},
    {"malwarePaths", &ThreatList::malwarePaths},
    {"maliciousExtensionIDs", &ThreatList::maliciousExtensionIDs},
    {"publisherTeamIDs", &ThreatList::publisherTeamIDs},
    {"fileHashes", &ThreatList::fileHashes},
    {"maliciousAddresses", &ThreatList::maliciousAddresses},
};

}  // namespace

ThreatList ThreatList::empty() { return ThreatList{}; }

json toJson(const ThreatList::Entry& e) {
    json j = json::object();
    j["value"] = e.value;
    if (e.note) j["note"] = *e.note;
    if (e.brand) j["brand"] = *e.brand;
    if (e.added) j["added"] = *e.added;
    if (e.source) j["source"] = *e.source;
    return j;
}

ThreatList::Entry entryFromJson(const json& j) {
    Json::requireObject(j, "entry");
    ThreatList::Entry e;
    e.value = Json::requireString(j, "value");
    e.note = Json::optionalString(j, "note");
    e.brand = Json::optionalString(j, "brand");
    e.added = Json::optionalString(j, "added");
    e.source = Json::optionalString(j, "source");
    return e;
}

ThreatList ThreatList::fromJson(const json& j) {
    Json::requireObject(j, "threat list");
    ThreatList list;
    list.version = Json::requireInt64(j, "version");
    const std::string published = Json::requireString(j, "published");
    auto date = Date::fromInternetDateTime(published);
    if (!date) throw DecodeError("\"published\" is not an internet date-time: " + published);
    list.published = *date;
    for (const ListKey& k : kLists) {
        auto it = j.find(k.key);
        if (it == j.end() || it->is_null()) continue;
        Json::requireArray(*it, std::string("\"") + k.key + "\"");
        auto& entries = list.*(k.member);
        entries.reserve(it->size());
        for (const json& item : *it) entries.push_back(entryFromJson(item));
    }
    return list;
}

ThreatList ThreatList::decode(std::string_view bytes) { return fromJson(Json::parse(bytes)); }

std::optional<ThreatList> ThreatList::read(std::string_view bytes) {
    try {
        return decode(bytes);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

json ThreatList::toJson() const {
    json j = json::object();
    j["version"] = version;
    j["published"] = published.internetDateTime();
    for (const ListKey& k : kLists) {
        json entries = json::array();
        for (const Entry& e : this->*(k.member)) entries.push_back(korvane::toJson(e));
        j[k.key] = std::move(entries);
    }
    return j;
}

// ---------------------------------------------------------------------------------------------
// Index

ThreatIntel::ThreatIntel() = default;

ThreatIntel& ThreatIntel::shared() {
    static ThreatIntel instance;
    return instance;
}

std::string ThreatIntel::addressKey(std::string_view address) {
    std::string_view trimmed = Text::trimmed(address);
    if (Text::startsWith(trimmed, "0x") || Text::startsWith(trimmed, "0X")) return Text::lowercased(trimmed);
    std::string lower = Text::lowercased(trimmed);
    if (Text::startsWith(lower, "bitcoincash:") || Text::startsWith(lower, "bc1") || Text::startsWith(lower, "ltc1"))
        return lower;
    return std::string(trimmed);
}

void ThreatIntel::install(ThreatList document) {
    // Build everything outside the lock, then swap it in at once: a concurrent lookup sees
    // either the complete old index or the complete new one.
    Set domains, labels, hashes;
    Map domainBrands, extensions, teams, addresses;
    std::vector<std::string> appNames, paths;

    domains.reserve(document.maliciousDomains.size());
    for (const auto& e : document.maliciousDomains) {
        std::string key = Text::lowercased(e.value);
        if (e.brand) domainBrands.insert_or_assign(key, *e.brand);
        domains.insert(std::move(key));
    }
    appNames.reserve(document.fakeAppNames.size());
    for (const auto& e : document.fakeAppNames) appNames.push_back(Text::lowercased(e.value));
    labels.reserve(document.malwareLabels.size());
    for (const auto& e : document.malwareLabels) labels.insert(Text::lowercased(e.value));
    paths.reserve(document.malwarePaths.size());
    for (const auto& e : document.malwarePaths) paths.push_back(e.value);
    extensions.reserve(document.maliciousExtensionIDs.size());
    for (const auto& e : document.maliciousExtensionIDs)
        extensions.insert_or_assign(e.value, e.note ? *e.note : e.brand ? *e.brand : std::string("wallet clone"));
    teams.reserve(document.publisherTeamIDs.size());
    for (const auto& e : document.publisherTeamIDs)
        if (e.brand) teams.insert_or_assign(e.value, *e.brand);
    hashes.reserve(document.fileHashes.size());
    for (const auto& e : document.fileHashes) hashes.insert(Text::lowercased(e.value));
    addresses.reserve(document.maliciousAddresses.size());
    for (const auto& e : document.maliciousAddresses)
        addresses.try_emplace(addressKey(e.value),
                              e.brand ? *e.brand : e.note ? *e.note : std::string("a known attacker wallet"));

    std::lock_guard guard(lock);
    list = std::move(document);
    domainSet.swap(domains);
    domainBrand.swap(domainBrands);
    appNameSet.swap(appNames);
    labelSet.swap(labels);
    pathList.swap(paths);
    extensionSet.swap(extensions);
    teamIDs.swap(teams);
    hashSet.swap(hashes);
    addressSet.swap(addresses);
    // The old structures are destroyed after the lock is released, when the locals go out of scope.
}

ThreatList ThreatIntel::current() const {
    std::lock_guard guard(lock);
    return list;
}

bool ThreatIntel::isEmpty() const {
    std::lock_guard guard(lock);
    return list.version == 0;
}

namespace {
template <typename M>
std::optional<std::string> lookup(const M& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}
}  // namespace

ThreatIntel::DomainMatch ThreatIntel::domainMatch(std::string_view host, std::string_view registrable) const {
    const std::string h = Text::lowercased(host);
    const std::string r = Text::lowercased(registrable);
    std::lock_guard guard(lock);
    if (domainSet.find(h) != domainSet.end()) return {true, lookup(domainBrand, h)};
    if (domainSet.find(r) != domainSet.end()) return {true, lookup(domainBrand, r)};
    return {};
}

std::optional<std::string> ThreatIntel::fakeAppName(std::string_view name) const {
    const std::string lower = Text::lowercased(name);
    std::lock_guard guard(lock);
    for (const std::string& fragment : appNameSet)
        if (lower.find(fragment) != std::string::npos) return fragment;
    return std::nullopt;
}

bool ThreatIntel::isKnownHash(std::string_view digest) const {
    const std::string lower = Text::lowercased(digest);
    std::lock_guard guard(lock);
    return hashSet.find(lower) != hashSet.end();
}

std::optional<std::string> ThreatIntel::product(std::string_view teamID) const {
    std::lock_guard guard(lock);
    return lookup(teamIDs, teamID);
}

bool ThreatIntel::isMalwareLabel(std::string_view label) const {
    const std::string lower = Text::lowercased(label);
    std::lock_guard guard(lock);
    return labelSet.find(lower) != labelSet.end();
}

std::optional<std::string> ThreatIntel::malwarePath(std::string_view path, std::string_view home) const {
    std::lock_guard guard(lock);
    for (const std::string& pattern : pathList) {
        std::string expanded;
        if (!pattern.empty() && pattern[0] == '~') {
            expanded.assign(home);
            expanded.append(pattern, 1);
        } else {
            expanded = pattern;
        }
        if (path == expanded) return pattern;
        if (path.size() > expanded.size() && Text::startsWith(path, expanded) && path[expanded.size()] == '/')
            return pattern;
    }
    return std::nullopt;
}

std::optional<std::string> ThreatIntel::maliciousAddress(std::string_view address) const {
    const std::string key = addressKey(address);
    std::lock_guard guard(lock);
    return lookup(addressSet, key);
}

std::optional<std::string> ThreatIntel::maliciousExtension(std::string_view extensionID) const {
    std::lock_guard guard(lock);
    return lookup(extensionSet, extensionID);
}

// ---------------------------------------------------------------------------------------------
// Signed envelope

SignedThreatList SignedThreatList::fromJson(const json& j) {
    Json::requireObject(j, "envelope");
    return SignedThreatList{Json::requireString(j, "payload"), Json::requireString(j, "signature")};
}

SignedThreatList SignedThreatList::decode(std::string_view bytes) { return fromJson(Json::parse(bytes)); }

json SignedThreatList::toJson() const { return json{{"payload", payload}, {"signature", signature}}; }

SignedThreatList::VerifyResult SignedThreatList::verify(std::string_view publicKeyBase64) const {
    auto fail = [](VerifyError e) { return VerifyResult{std::nullopt, e}; };
    auto key = Crypto::base64Decode(publicKeyBase64);
    if (!key || !Crypto::isEd25519PublicKey(*key)) return fail(VerifyError::noPublicKey);
    auto bytes = Crypto::base64Decode(payload);
    auto sig = Crypto::base64Decode(signature);
    if (!bytes || !sig) return fail(VerifyError::badEnvelope);
    if (!Crypto::ed25519Verify(*key, *bytes, *sig)) return fail(VerifyError::badSignature);
    auto list = ThreatList::read(*bytes);
    if (!list) return fail(VerifyError::badPayload);
    return VerifyResult{std::move(list), VerifyError::badPayload};
}

std::string_view verifyErrorName(SignedThreatList::VerifyError error) {
    switch (error) {
        case SignedThreatList::VerifyError::badEnvelope: return "badEnvelope";
        case SignedThreatList::VerifyError::badSignature: return "badSignature";
        case SignedThreatList::VerifyError::badPayload: return "badPayload";
        case SignedThreatList::VerifyError::noPublicKey: return "noPublicKey";
    }
    return "badEnvelope";
}

}  // namespace korvane
