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

namespace {

bool hasUpperOrNonASCII(std::string_view text) {
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The lower-cased key: a view of the document's own text when it is lower case already, else a
// copy kept by the table.
std::string_view lowerKey(StringTable& table, std::string_view value) {
    if (!hasUpperOrNonASCII(value)) return value;
    return table.keep(Text::lowercased(value));
}

// An entry whose value is empty or only white space names nothing: as a set member it would
// answer every empty question, as a name fragment or path prefix every name and path. Such
// entries stay in the document but never reach the index.
bool blank(std::string_view value) {
    return Text::trimmed(value).empty();
}

std::optional<std::string> owned(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    return std::string(*value);
}

}  // namespace

// The tables hold views of the document's text: the document is kept beside its index (`list`)
// and the two are only ever replaced together. Moving a ThreatList moves its vectors' buffers, so
// the views stay valid.
ThreatIntel::Index ThreatIntel::build(const ThreatList& d) {
    using Repeats = StringTable::Repeats;
    Index x;
    x.domainSet.reserve(d.maliciousDomains.size());
    x.domainBrand.reserve(d.maliciousDomains.size());
    for (const auto& e : d.maliciousDomains) {
        if (blank(e.value)) continue;
        std::string_view key = lowerKey(x.domainSet, e.value);
        x.domainSet.add(key);
        if (e.brand) x.domainBrand.add(key, *e.brand);
    }
    x.domainSet.build(Repeats::keepFirst);
    x.domainBrand.build(Repeats::keepLast);

    x.appNameSet.reserve(d.fakeAppNames.size());
    for (const auto& e : d.fakeAppNames)
        if (!blank(e.value)) x.appNameSet.push_back(Text::lowercased(e.value));

    x.labelSet.reserve(d.malwareLabels.size());
    for (const auto& e : d.malwareLabels)
        if (!blank(e.value)) x.labelSet.add(lowerKey(x.labelSet, e.value));
    x.labelSet.build(Repeats::keepFirst);

    x.pathList.reserve(d.malwarePaths.size());
    for (const auto& e : d.malwarePaths)
        if (!blank(e.value)) x.pathList.push_back(e.value);

    x.extensionSet.reserve(d.maliciousExtensionIDs.size());
    for (const auto& e : d.maliciousExtensionIDs)
        if (!blank(e.value))
            x.extensionSet.add(e.value, e.note ? *e.note : e.brand ? *e.brand : std::string_view("wallet clone"));
    x.extensionSet.build(Repeats::keepLast);

    x.teamIDs.reserve(d.publisherTeamIDs.size());
    for (const auto& e : d.publisherTeamIDs)
        if (e.brand && !blank(e.value)) x.teamIDs.add(e.value, *e.brand);
    x.teamIDs.build(Repeats::keepLast);

    x.hashSet.reserve(d.fileHashes.size());
    for (const auto& e : d.fileHashes)
        if (!blank(e.value)) x.hashSet.add(lowerKey(x.hashSet, e.value));
    x.hashSet.build(Repeats::keepFirst);

    x.addressSet.reserve(d.maliciousAddresses.size());
    for (const auto& e : d.maliciousAddresses) {
        if (blank(e.value)) continue;
        std::string key = addressKey(e.value);
        std::string_view view = key == e.value ? std::string_view(e.value) : x.addressSet.keep(std::move(key));
        x.addressSet.add(view, e.brand ? *e.brand : e.note ? *e.note : std::string_view("a known attacker wallet"));
    }
    x.addressSet.build(Repeats::keepFirst);  // the first label of a repeated address stays
    return x;
}

void ThreatIntel::install(ThreatList document) {
    // Built outside the lock and swapped in at once: a concurrent look-up sees either the
    // complete old index or the complete new one. The old one is freed after the lock is released.
    Index fresh = build(document);
    {
        std::lock_guard guard(lock);
        std::swap(list, document);
        std::swap(index, fresh);
    }
}

ThreatList ThreatIntel::current() const {
    std::lock_guard guard(lock);
    return list;
}

bool ThreatIntel::isEmpty() const {
    std::lock_guard guard(lock);
    return list.version == 0;
}

ThreatIntel::DomainMatch ThreatIntel::domainMatch(std::string_view host, std::string_view registrable) const {
    const std::string h = Text::lowercased(host);
    const std::string r = Text::lowercased(registrable);
    std::lock_guard guard(lock);
    // An empty argument answers no, whatever the list holds.
    if (!h.empty() && index.domainSet.contains(h)) return {true, owned(index.domainBrand.find(h))};
    if (!r.empty() && index.domainSet.contains(r)) return {true, owned(index.domainBrand.find(r))};
    return {};
}

std::optional<std::string> ThreatIntel::fakeAppName(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    const std::string lower = Text::lowercased(name);
    std::lock_guard guard(lock);
    for (const std::string& fragment : index.appNameSet)
        if (lower.find(fragment) != std::string::npos) return fragment;
    return std::nullopt;
}

bool ThreatIntel::isKnownHash(std::string_view digest) const {
    if (digest.empty()) return false;
    const std::string lower = Text::lowercased(digest);
    std::lock_guard guard(lock);
    return index.hashSet.contains(lower);
}

std::optional<std::string> ThreatIntel::product(std::string_view teamID) const {
    if (teamID.empty()) return std::nullopt;
    std::lock_guard guard(lock);
    return owned(index.teamIDs.find(teamID));
}

bool ThreatIntel::isMalwareLabel(std::string_view label) const {
    if (label.empty()) return false;
    const std::string lower = Text::lowercased(label);
    std::lock_guard guard(lock);
    return index.labelSet.contains(lower);
}

std::optional<std::string> ThreatIntel::malwarePath(std::string_view path, std::string_view home) const {
    if (path.empty()) return std::nullopt;
    std::lock_guard guard(lock);
    for (const std::string& pattern : index.pathList) {
        // "~" stands for the home folder; compare piecewise instead of building the expansion.
        std::string_view head, tail = pattern;
        if (!pattern.empty() && pattern[0] == '~') {
            head = home;
            tail.remove_prefix(1);
        }
        const std::size_t length = head.size() + tail.size();
        if (path.size() < length || path.substr(0, head.size()) != head ||
            path.substr(head.size(), tail.size()) != tail)
            continue;
        if (path.size() == length || path[length] == '/') return pattern;
    }
    return std::nullopt;
}

std::optional<std::string> ThreatIntel::maliciousAddress(std::string_view address) const {
    const std::string key = addressKey(address);
    if (key.empty()) return std::nullopt;
    std::lock_guard guard(lock);
    return owned(index.addressSet.find(key));
}

std::optional<std::string> ThreatIntel::maliciousExtension(std::string_view extensionID) const {
    if (extensionID.empty()) return std::nullopt;
    std::lock_guard guard(lock);
    return owned(index.extensionSet.find(extensionID));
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
